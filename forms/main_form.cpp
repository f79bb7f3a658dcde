// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/main_form.h"
#include "forms/main_form_controls.h"

#include "core/elapsed_time.h"
#include "core/shorten_path.h"
#include "forms/about_box.h"
#include "forms/app_font.h"
#include "forms/design_anchors.h"
#include "forms/eject_offer.h"
#include "forms/enabled_follower.h"
#include "forms/error_guard.h"
#include "forms/folder_drop.h"
#include "forms/folder_form.h"
#include "forms/journal_actions.h"
#include "forms/list_choice.h"
#include "forms/named_control.h"
#include "forms/off_hint.h"
#include "forms/radio_group.h"
#include "forms/results_grid.h"
#include "forms/results_table_model.h"
#include "forms/search_tab.h"
#include "forms/sort_tab.h"
#include "forms/stop_flag.h"
#include "forms/transfer_windows.h"
#include "forms/window_placement.h"
#include "platform/desktop/locale_settings.h"
#include "platform/desktop/user_folders.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QSpacerItem>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace brelk {

namespace {

constexpr int kControlFont = 11;

// What cameras and phones write: photos, raw photos of the common makers, videos, and the
// sidecars that hold a photo's edits and a video's thumbnail.
constexpr const char* kCameraFiles =
    "*.jpg;*.jpeg;*.heic;*.heif;*.png;*.tif;*.tiff;*.dng;*.cr2;*.cr3;*.crw;*.nef;*.nrw;*.arw;"
    "*.srf;*.sr2;*.orf;*.rw2;*.raf;*.pef;*.srw;*.x3f;*.3fr;*.iiq;*.mp4;*.mov;*.m4v;*.avi;*.mts;"
    "*.m2ts;*.3gp;*.xmp;*.thm";

QGroupBox* boldGroup(const QString& title, QWidget* parent, const char* name) {
    auto* box = named(new QGroupBox(title, parent), name);
    box->setFont(tahoma(kControlFont, true));
    return box;
}

// The caption of a bold group is bold; the controls inside it are regular.
void regularChildren(QWidget* box) {
    for (QWidget* child : box->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        QFont font = child->font();
        font.setBold(false);
        child->setFont(font);
    }
}

// The window's client size as designed; larger, the grid and the folder edits take the extra.
constexpr QSize kDesignSize(630, 448);
// Above the results at design size: the room the tab leaves between the options and the grid.
constexpr int kGapAboveResults = 11;

// Keeps an edit's right edge as far from its box's right edge as designed, never narrower than
// designed, as the box grows with the window.
class RightAnchor : public QObject {
public:
    RightAnchor(QWidget* widget, int margin) : QObject(widget), widget_(widget), margin_(margin) {
        widget->parentWidget()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            const int room = widget_->parentWidget()->width() - widget_->x() - margin_;
            widget_->resize(std::max(room, design_), widget_->height());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* widget_;
    int margin_;
    int design_ = widget_->width();
};

QLabel* label(const QString& text, QWidget* parent, const char* name, int x, int y, int width) {
    auto* widget = named(new QLabel(text, parent), name);
    widget->setGeometry(x, y, width, 14);
    return widget;
}

// Controls stacked top to bottom, edge to edge.
QVBoxLayout* stackedLayout(QWidget* parent) {
    auto* layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// The "Выбрать" button and the folder edit beside it, as both tabs have them.
void folderChooser(QGroupBox* box, QPushButton*& select, const char* selectName, QLineEdit*& edit,
                   const char* editName, const QString& text, const QString& spokenName) {
    select = named(new QPushButton(TForm1::tr("&Выбрать"), box), selectName);
    select->setGeometry(8, 17, 65, 25);
    edit = named(new QLineEdit(text, box), editName);
    edit->setGeometry(80, 19, 537, 21);
    new RightAnchor(edit, 9);
    // Both group boxes are titled "Папка:", which a screen reader would say for either edit.
    edit->setAccessibleName(spokenName);
}

} // namespace

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<MainWindowControls>()),
      // "Сортировать"'s hint says why it is off, which a running sort changes too.
      activity_([this] { sortHint_->update(); }), dates_(currentDateSettings()), servicer_([this] {
          searchTab_->flushCounter();
          syncView();
      }) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Brelk 1.0"));
    setWindowIcon(programIcon());
    setFont(tahoma(kControlFont));
    buildWindow();
    journalActions_ = new JournalActions(*this, *ui_, servicer_, activity_,
                                         [this](std::string text) { showReport(std::move(text)); });
    searchTab_ = new SearchTab(
        *this, *ui_, list_, dates_, servicer_, activity_,
        {[this] { ResetToIdle(); }, [this] { return searchFolderBytes(); },
         [this](std::string text) { showReport(std::move(text)); }, [this] { syncView(); },
         [this](std::chrono::steady_clock::time_point start) { ShowElapsedTime(start); },
         [this] {
             sortTab_->showMoveNotice();
             ejectOffer_->lookAt(searchFolderBytes()); // a card may have come since
         }});
    sortTab_ = new SortTab(
        *this, *ui_, list_, dates_, servicer_, activity_, *journalActions_, *searchTab_,
        {[this] { ResetToIdle(); }, [this](bool editable) { setListEditable(editable); },
         [this](std::string text) { showReport(std::move(text)); },
         [this](std::chrono::steady_clock::time_point start) { ShowElapsedTime(start); },
         [this] { return sortFolderBytes(); },
         [this](const std::string& bytes) { setSortFolder(bytes); },
         [this] { return sortChoices(); },
         [this]() -> TransferWindows& { return *transferWindows_; }, ejectOffer_});
    transferWindows_ = std::make_unique<TransferWindows>(this);
    connectHandlers();
    FormCreate();
}

TForm1::~TForm1() {
    // The list dies before the widgets: the grid must not read it while it is torn down, and a
    // window closed by its destruction is no program ending.
    blockSignals(true);
    ui_->StringGrid1->setModel(nullptr);
}

void TForm1::buildWindow() {
    // Outer bounds 638 × 478 at (225, 146); the client area holds the menu bar.
    move(225, 146);
    resize(kDesignSize);

    auto* central = new QWidget(this);
    QVBoxLayout* layout = stackedLayout(central);
    ui_->PageControl1 = named(new QTabWidget(central), "PageControl1");
    ui_->TabSheet1 = named(new QWidget, "TabSheet1");
    ui_->TabSheet2 = named(new QWidget, "TabSheet2");
    ui_->PageControl1->addTab(ui_->TabSheet1, tr("Поиск"));
    ui_->PageControl1->addTab(ui_->TabSheet2, tr("Сортировка"));
    ui_->ProgressBar1 = named(new QProgressBar(central), "ProgressBar1");
    ui_->ProgressBar1->setFixedHeight(13);
    ui_->ProgressBar1->setTextVisible(false);
    ui_->ProgressBar1->setRange(0, 100);
    ui_->ProgressBar1->setValue(0);
    ui_->ProgressBar1->setAccessibleName(tr("Ход сортировки"));
    ui_->StaticText1 = named(new QLabel(QStringLiteral("Dir"), central), "StaticText1");
    ui_->StaticText1->setFixedHeight(17);
    ui_->StaticText1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    layout->addWidget(ui_->PageControl1, 1);
    layout->addWidget(ui_->ProgressBar1);
    layout->addWidget(ui_->StaticText1);
    setCentralWidget(central);

    ui_->N1 = menuBar()->addMenu(tr("Файл"));
    ui_->N1->setObjectName(QStringLiteral("N1"));
    ui_->UndoLastSortAction = ui_->N1->addAction(tr("Отменить последнюю сортировку"));
    ui_->UndoLastSortAction->setObjectName(QStringLiteral("UndoLastSortAction"));
    ui_->SortJournalAction = ui_->N1->addAction(tr("Журнал сортировок…"));
    ui_->SortJournalAction->setObjectName(QStringLiteral("SortJournalAction"));
    ui_->N1->addSeparator();
    ui_->N2 = ui_->N1->addAction(tr("Выход"));
    ui_->N2->setObjectName(QStringLiteral("N2"));
    ui_->N2->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    ui_->N3 = menuBar()->addAction(tr("О программе"));
    ui_->N3->setObjectName(QStringLiteral("N3"));

    buildSearchTab();
    buildSortTab();
}

void TForm1::buildSearchTab() {
    QVBoxLayout* layout = stackedLayout(ui_->TabSheet1);

    ui_->GroupBox3 = boldGroup(tr("Папка:"), ui_->TabSheet1, "GroupBox3");
    ui_->GroupBox3->setFixedHeight(49);
    folderChooser(ui_->GroupBox3, ui_->Select1, "Select1", ui_->Edit2, "Edit2", tr("НЕ ВЫБРАНА"),
                  tr("Папка поиска"));
    regularChildren(ui_->GroupBox3);

    auto* middle = new QWidget(ui_->TabSheet1);
    middle->setFixedHeight(72);
    buildSearchOptions(middle);
    buildSearchStatus(middle);
    buildResultsGrid();

    layout->addWidget(ui_->GroupBox3);
    layout->addWidget(middle);
    // Gives way first where the tab is smaller than designed; never grows.
    layout->addSpacerItem(
        new QSpacerItem(0, kGapAboveResults, QSizePolicy::Minimum, QSizePolicy::Preferred));
    layout->addWidget(ui_->GroupBox2, 1);
}

void TForm1::buildSortTab() {
    QVBoxLayout* layout = stackedLayout(ui_->TabSheet2);

    ui_->GroupBox4 = boldGroup(tr("Папка:"), ui_->TabSheet2, "GroupBox4");
    ui_->GroupBox4->setFixedHeight(76);
    folderChooser(ui_->GroupBox4, ui_->Select2, "Select2", ui_->Edit1, "Edit1", QString(),
                  tr("Папка назначения"));
    setSortFolder(defaultSortFolder());
    ui_->MonthChk = named(new QCheckBox(tr("&Месяц"), ui_->GroupBox4), "MonthChk");
    ui_->MonthChk->setGeometry(490, 55, 58, 17);
    ui_->DayChk = named(new QCheckBox(tr("&Число"), ui_->GroupBox4), "DayChk");
    ui_->DayChk->setGeometry(558, 55, 49, 17);
    // These boxes are as narrow as their captions in Tahoma; a tighter gap after the box keeps
    // "Число" whole in a wider font.
    for (QCheckBox* box : {ui_->MonthChk, ui_->DayChk}) {
        box->setStyleSheet(QStringLiteral("QCheckBox { spacing: 3px; }"));
    }
    // Left of the levels, below the folder, where the design has nothing; off until the search
    // folder is known to be on a removable disk, and unchecked on a first start.
    ui_->EjectChk =
        named(new QCheckBox(tr("Изв&лечь карту после сортировки"), ui_->GroupBox4), "EjectChk");
    ui_->EjectChk->setGeometry(8, 55, 300, 17);
    ejectOffer_ = new EjectOffer(ui_->EjectChk);
    regularChildren(ui_->GroupBox4);

    // Below the folder group the controls keep their design positions (tab top + 76).
    auto* rest = new QWidget(ui_->TabSheet2);
    rest->setMinimumHeight(260);
    buildSortChoices(rest);
    buildSortStatus(rest);
    buildSortButtons(rest);
    buildSortProgress(rest);
    sortToolTips();
    anchorSortTab(rest);

    layout->addWidget(ui_->GroupBox4);
    layout->addWidget(rest, 1);
}

void TForm1::buildSearchOptions(QWidget* middle) {
    ui_->GroupBox1 = boldGroup(tr("Параметры поиска:"), middle, "GroupBox1");
    ui_->GroupBox1->setGeometry(0, 3, 401, 69);
    ui_->Label1 = label(tr("&Тип файла:"), ui_->GroupBox1, "Label1", 12, 17, 80);
    ui_->ComboBox1 = named(new QComboBox(ui_->GroupBox1), "ComboBox1");
    ui_->ComboBox1->setEditable(true);
    // A typed pattern is searched for, not kept: the list stays the program's own seven, then
    // today's photo and video formats, then a camera's card in one go (";" joins patterns).
    ui_->ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ui_->ComboBox1->addItems(
        {QStringLiteral("*.*"), QStringLiteral("*.jpg"), QStringLiteral("*.gif"),
         QStringLiteral("*.bmp"), QStringLiteral("*.txt"), QStringLiteral("*.rar"),
         QStringLiteral("readme.txt"), QStringLiteral("*.jpeg"), QStringLiteral("*.png"),
         QStringLiteral("*.heic"), QStringLiteral("*.mp4"), QStringLiteral("*.mov"),
         QString::fromLatin1(kCameraFiles)});
    // The open list is as wide as its longest pattern, so the camera's reads whole.
    ui_->ComboBox1->view()->setMinimumWidth(ui_->ComboBox1->view()->sizeHintForColumn(0) + 24);
    ui_->ComboBox1->setCurrentIndex(0);
    ui_->ComboBox1->setEditText(QStringLiteral("*.*"));
    ui_->ComboBox1->setGeometry(12, 32, 89, 21);
    // A screen reader names the box by its label.
    ui_->Label1->setBuddy(ui_->ComboBox1);
    ui_->FindBut = named(
        new QPushButton(QIcon(QStringLiteral(":/glyphs/find.png")), tr("&Поиск"), ui_->GroupBox1),
        "FindBut");
    ui_->FindBut->setIconSize(QSize(16, 16));
    ui_->FindBut->setGeometry(116, 30, 65, 25);
    ui_->cancel1 = named(new QPushButton(tr("&Отмена"), ui_->GroupBox1), "cancel1");
    ui_->cancel1->setGeometry(188, 30, 65, 25);
    ui_->cancel1->setEnabled(false);
    ui_->AddBox1 = named(new QCheckBox(tr("&Добавлять"), ui_->GroupBox1), "AddBox1");
    ui_->AddBox1->setToolTip(tr("Добавлять найденные файлы к списку, а не начинать его заново"));
    ui_->AddBox1->setGeometry(288, 34, 81, 17);
    ui_->clear = named(new QToolButton(ui_->GroupBox1), "clear");
    ui_->clear->setText(QStringLiteral("c&lear"));
    ui_->clear->setAutoRaise(true);
    ui_->clear->setGeometry(366, 9, 31, 15);
    ui_->clear->setAccessibleName(tr("Очистить список"));
    regularChildren(ui_->GroupBox1);
    ui_->clear->setFont(tahoma(9));
}

void TForm1::buildSearchStatus(QWidget* middle) {
    ui_->GroupBox6 = boldGroup(tr("Статус:"), middle, "GroupBox6");
    ui_->GroupBox6->setGeometry(405, 3, 216, 69);
    ui_->StatusText1 = named(new QLabel(tr("Статус поиска"), ui_->GroupBox6), "StatusText1");
    ui_->StatusText1->setGeometry(8, 17, 193, 17);
    ui_->StatusText1->setFixedSize(193, 17);
    ui_->StatusText1->setAlignment(Qt::AlignCenter);
    ui_->StatusText1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    ui_->StatusText1->setAutoFillBackground(true);
    QPalette statusPalette = ui_->StatusText1->palette();
    statusPalette.setColor(QPalette::Window, Qt::white);
    statusPalette.setColor(QPalette::WindowText, Qt::black);
    ui_->StatusText1->setPalette(statusPalette);
    ui_->Label2 = label(tr("В списке:"), ui_->GroupBox6, "Label2", 8, 33, 200);
    ui_->Label6 = label(tr("Затрачено времени:"), ui_->GroupBox6, "Label6", 8, 47, 200);
    regularChildren(ui_->GroupBox6);
}

void TForm1::buildResultsGrid() {
    ui_->GroupBox2 = boldGroup(tr("Результаты:"), ui_->TabSheet1, "GroupBox2");
    // As designed at design size; the grid takes what a taller window adds.
    ui_->GroupBox2->setMinimumHeight(242);
    ui_->GroupBox2->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto* gridLayout = new QVBoxLayout(ui_->GroupBox2);
    gridLayout->setContentsMargins(2, 2, 2, 2);
    ui_->StringGrid1 = named(new QTableView(ui_->GroupBox2), "StringGrid1");
    ui_->StringGrid1->setAccessibleName(tr("Найденные файлы"));
    model_ = new ResultsTableModel(list_, this);
    ui_->StringGrid1->setModel(model_);
    ui_->StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui_->StringGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ui_->StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui_->StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui_->StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ui_->StringGrid1->setShowGrid(true);
    ui_->StringGrid1->setWordWrap(false);
    ui_->StringGrid1->verticalHeader()->hide();
    ui_->StringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ui_->StringGrid1->verticalHeader()->setMinimumSectionSize(16);
    ui_->StringGrid1->verticalHeader()->setDefaultSectionSize(16);
    ui_->StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    ui_->StringGrid1->horizontalHeader()->setHighlightSections(false);
    ui_->StringGrid1->setFont(tahoma(kControlFont));
    ui_->StringGrid1->setItemDelegate(new GridCellDelegate(ui_->StringGrid1));
    dateColumnWidth_ =
        dateColumnWidth(QFontMetrics(ui_->StringGrid1->font()), dates_,
                        ResultsList::kColumnWidths[static_cast<std::size_t>(ResultsList::Created)]);
    gridLayout->addWidget(ui_->StringGrid1);
    regularChildren(ui_->GroupBox2);
}

void TForm1::buildSortChoices(QWidget* rest) {
    ui_->RadioGroup1 = named(new RadioGroup(tr("Сортировать по:"),
                                            {tr("Дате &изменения"), tr("Дате со&здания"),
                                             tr("&Расширению"), tr("&Дате съёмки")},
                                            rest),
                             "RadioGroup1");
    // Four rules: taller than the three of the original design, the status group moved down.
    ui_->RadioGroup1->setGeometry(0, 0, 124, 112);
    ui_->RadioGroup2 = named(
        new RadioGroup(tr("Файлы"), {tr("&Копировать"), tr("&Переместить")}, rest), "RadioGroup2");
    ui_->RadioGroup2->setGeometry(129, 0, 124, 112);
    // Unchecked, a sort gives a taken name a "(n)" name whatever the file holds.
    ui_->SkipIdenticalChk =
        named(new QCheckBox(tr("Пропускать &одинаковые"), rest), "SkipIdenticalChk");
    ui_->SkipIdenticalChk->setGeometry(262, 8, 200, 17);
    // Below the box, in the room the two radio groups leave beside them.
    ui_->LayoutLabel = label(tr("Вид п&апок:"), rest, "LayoutLabel", 262, 36, 200);
    ui_->LayoutBox = named(new QComboBox(rest), "LayoutBox");
    ui_->LayoutBox->addItems({tr("Названия месяцев"), tr("Номера месяцев"), tr("Номер и название"),
                              tr("Одним уровнем"), tr("Свой шаблон…")});
    ui_->LayoutBox->setGeometry(262, 52, 200, 21);
    ui_->LayoutLabel->setBuddy(ui_->LayoutBox);
    // One line: the longest example, a day alone in its words, takes two thirds of it.
    ui_->LayoutExample = label(QString(), rest, "LayoutExample", 262, 78, 355);
    ui_->LayoutExample->setFixedHeight(16);
    ui_->LayoutExample->setWordWrap(true);
    ui_->LayoutExample->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Below the choices above, where the design has nothing; unchecked, every file listed is
    // sorted, as described.
    ui_->SkipClutterChk =
        named(new QCheckBox(tr("Пропускать служебные &файлы"), rest), "SkipClutterChk");
    // As wide as its caption: the right column holds "Часы камеры".
    ui_->SkipClutterChk->setGeometry(262, 97, 200, 17);
    // Beside "Пропускать одинаковые", where the design has nothing; unchecked, every file goes
    // by its own date, as described.
    ui_->CompanionsChk = named(new QCheckBox(tr("Сп&утники со снимком"), rest), "CompanionsChk");
    ui_->CompanionsChk->setGeometry(470, 8, 152, 17);
    ui_->CompanionsChk->setToolTip(
        tr("Файлы описания (.xmp, .thm, .aae...), видео живого фото и JPEG рядом с RAW попадут "
           "в папку своего снимка, по его дате. Сортируются только файлы, подходящие под "
           "шаблон."));
    buildUndatedFolder(rest);
}

void TForm1::buildUndatedFolder(QWidget* rest) {
    // Beside "Вид папок", where the design has nothing. Unchecked, a file without a date taken
    // goes by its modification date, as described.
    ui_->UndatedChk = named(new QCheckBox(tr("&Без даты в папку:"), rest), "UndatedChk");
    ui_->UndatedChk->setGeometry(470, 36, 147, 17);
    ui_->UndatedChk->setToolTip(
        tr("При сортировке по дате съёмки файлы без неё (ни в самом файле, ни в его имени) "
           "попадут в эту папку в папке назначения, а не в папку по дате изменения."));
    ui_->UndatedEdit = named(new QLineEdit(tr("Без даты"), rest), "UndatedEdit");
    ui_->UndatedEdit->setGeometry(470, 52, 147, 21);
    ui_->UndatedEdit->setAccessibleName(tr("Папка для файлов без даты съёмки"));
    // Below them, beside "Пропускать служебные файлы"; unchanged, dates go as the camera
    // wrote them and a day begins at midnight, as described.
    ui_->ClockBut = named(new QPushButton(tr("Час&ы камеры…"), rest), "ClockBut");
    ui_->ClockBut->setGeometry(470, 95, 147, 21);
    ui_->ClockBut->setToolTip(tr("Сдвиг часов камеры и час, с которого начинается день, для "
                                 "сортировки по дате съёмки."));
}

void TForm1::buildSortStatus(QWidget* rest) {
    ui_->GroupBox5 = named(new QGroupBox(tr("Состояние:"), rest), "GroupBox5");
    ui_->GroupBox5->setGeometry(0, 118, 622, 61);
    ui_->Label4 = label(QString(), ui_->GroupBox5, "Label4", 8, 24, 606);
    // A sort's summary may take a second line; a line of status stays where it was.
    ui_->Label4->setWordWrap(true);
    ui_->Label4->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ui_->Label4->resize(606, 2 * ui_->Label4->height());
}

void TForm1::buildSortButtons(QWidget* rest) {
    ui_->SortBut = named(new QToolButton(rest), "SortBut");
    ui_->SortBut->setText(tr("Сор&тировать"));
    ui_->SortBut->setIcon(QIcon(QStringLiteral(":/glyphs/sort.png")));
    ui_->SortBut->setIconSize(QSize(16, 16));
    ui_->SortBut->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ui_->SortBut->setFont(tahoma(kControlFont, true));
    ui_->SortBut->setGeometry(369, 220, 120, 33);
    ui_->SortBut->setEnabled(false);
    ui_->Cancel2 = named(new QPushButton(tr("Отм&ена"), rest), "Cancel2");
    ui_->Cancel2->setGeometry(496, 220, 120, 33);
    ui_->Cancel2->setEnabled(false);
    // Beside the sort's buttons, where the design has room; hidden until a sort has ended.
    ui_->ReportBut = named(new QPushButton(tr("От&чёт"), rest), "ReportBut");
    ui_->ReportBut->setGeometry(115, 220, 120, 33);
    ui_->ReportBut->hide();
    ui_->PreviewBut = named(new QPushButton(tr("Предпро&смотр"), rest), "PreviewBut");
    ui_->PreviewBut->setGeometry(242, 220, 120, 33);
    // Left of the buttons, where the design has nothing (the report's button comes only after
    // a sort, beside it); in two lines. Unchecked, a file sorted before is sorted again, as
    // described.
    ui_->SkipSortedChk =
        named(new QCheckBox(tr("Пропускать у&же\nотсортированные"), rest), "SkipSortedChk");
    ui_->SkipSortedChk->setGeometry(0, 220, 110, 33);
    ui_->SkipSortedChk->setToolTip(
        tr("Файлы, которые уже были отсортированы в эту папку назначения (где бы они ни лежали "
           "сейчас), останутся на месте; в отчёте будет сказано, где их копия."));
    new EnabledFollower(ui_->SortBut, ui_->PreviewBut);
}

void TForm1::buildSortProgress(QWidget* rest) {
    // Between the status and the buttons: the pace during a sort, and after it a way to the
    // destination; empty and hidden while no sort has run.
    ui_->PaceLabel = label(QString(), rest, "PaceLabel", 0, 190, 412);
    ui_->OpenDestinationBut =
        named(new QPushButton(tr("Открыть папку &назначения"), rest), "OpenDestinationBut");
    ui_->OpenDestinationBut->setGeometry(422, 185, 200, 25);
    ui_->OpenDestinationBut->hide();
    ui_->SortHint = label(tr("«Сортировать» и «Предпросмотр» станут доступны после поиска."), rest,
                          "SortHint", 0, 190, 412);
    sortHint_ = new OffHint(ui_->SortHint, {ui_->SortBut, ui_->Cancel2}, [this] {
        return !ui_->SortBut->isEnabled() && activity_.now() != Activity::Sorting &&
               ui_->PaceLabel->text().isEmpty();
    });
}

void TForm1::anchorSortTab(QWidget* rest) {
    // Larger than designed, the status takes the room (a long summary shows more of itself),
    // and the buttons and the pace below it keep to the corner they are in.
    sortAnchors_ =
        new DesignAnchors(rest, [this] { return (size() - kDesignSize).expandedTo(QSize(0, 0)); });
    using Edge = DesignAnchors::Edge;
    sortAnchors_->add(ui_->LayoutExample, Edge::StretchRight);
    for (QWidget* widget :
         {static_cast<QWidget*>(ui_->GroupBox5), static_cast<QWidget*>(ui_->Label4)}) {
        sortAnchors_->add(widget, Edge::StretchRight | Edge::StretchDown);
    }
    for (QWidget* widget :
         {static_cast<QWidget*>(ui_->ReportBut), static_cast<QWidget*>(ui_->PreviewBut),
          static_cast<QWidget*>(ui_->SortBut), static_cast<QWidget*>(ui_->Cancel2),
          static_cast<QWidget*>(ui_->OpenDestinationBut)}) {
        sortAnchors_->add(widget, Edge::FollowRight | Edge::FollowBottom);
    }
    sortAnchors_->add(ui_->SkipSortedChk, Edge::FollowBottom);
    for (QWidget* widget :
         {static_cast<QWidget*>(ui_->PaceLabel), static_cast<QWidget*>(ui_->SortHint)}) {
        sortAnchors_->add(widget, Edge::FollowBottom | Edge::StretchRight);
    }
}

void TForm1::sortToolTips() {
    // A word on the choices whose caption alone doesn't say it all.
    ui_->MonthChk->setToolTip(tr("Папка месяца под папкой года"));
    ui_->DayChk->setToolTip(tr("Папка числа под папкой месяца"));
    ui_->RadioGroup1->item(3)->setToolTip(
        tr("Дата из самой фотографии или видео (EXIF, XMP, заголовок видео); у файла без неё — "
           "дата изменения"));
    ui_->RadioGroup2->item(1)->setToolTip(
        tr("Исходный файл удаляется, только когда его копия уже записана на диск"));
    ui_->SkipIdenticalChk->setToolTip(
        tr("Не делать второй копии, если такой же файл (тот же размер, те же байты) уже есть "
           "в папке назначения под его именем или именем «(n)»"));
    ui_->LayoutBox->setToolTip(tr("Как называются и вкладываются папки дат"));
    ui_->PreviewBut->setToolTip(tr("Показать, куда попадёт каждый файл, ничего не записывая"));
}

void TForm1::connectHandlers() {
    const auto wire = [this](auto* sender, auto signal, void (TForm1::*handler)()) {
        connect(sender, signal, this,
                [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
    };
    // A command starts after the click that asked for it has been handled, so that a press by
    // any means (mouse, key, a screen reader's action) returns at once; a second press before
    // the command has started asks for nothing more.
    const auto queued = [this](QAbstractButton* button, void (TForm1::*handler)()) {
        connect(button, &QAbstractButton::clicked, this, [this, button, handler] {
            if (queuedCommands_.contains(button)) {
                return;
            }
            queuedCommands_.insert(button);
            // Posted to the button, so that the command is an event of its own.
            QMetaObject::invokeMethod(
                button,
                [this, button, handler] {
                    queuedCommands_.remove(button);
                    // A reset in between (Отмена, clear) disables the button: the press is void.
                    if (button->isEnabled()) {
                        guarded([this, handler] { (this->*handler)(); });
                    }
                },
                Qt::QueuedConnection);
        });
    };
    queued(ui_->FindBut, &TForm1::FindButClick);
    wire(ui_->cancel1, &QPushButton::clicked, &TForm1::Cancel1Click);
    wire(ui_->clear, &QToolButton::clicked, &TForm1::clearClick);
    queued(ui_->SortBut, &TForm1::SortButClick);
    wire(ui_->Cancel2, &QPushButton::clicked, &TForm1::Cancel2Click);
    wire(ui_->ReportBut, &QPushButton::clicked, &TForm1::ReportButClick);
    wire(ui_->PreviewBut, &QPushButton::clicked, &TForm1::PreviewButClick);
    wire(ui_->Select1, &QPushButton::clicked, &TForm1::Select1Click);
    wire(ui_->Select2, &QPushButton::clicked, &TForm1::Select1Click);
    wire(ui_->N2, &QAction::triggered, &TForm1::N2Click);
    wire(ui_->N3, &QAction::triggered, &TForm1::N3Click);
    wire(ui_->UndoLastSortAction, &QAction::triggered, &TForm1::UndoLastSortClick);
    wire(ui_->SortJournalAction, &QAction::triggered, &TForm1::SortJournalClick);
    wire(ui_->OpenDestinationBut, &QPushButton::clicked, &TForm1::OpenDestinationButClick);
    acceptFolderDrops(ui_->Edit2, [this](const std::string& folder) { setSearchFolder(folder); });
    // The first start's text names no folder: the box stays off with its first tooltip.
    connect(ui_->Edit2, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text != tr("НЕ ВЫБРАНА")) {
            ejectOffer_->lookAt(searchFolderBytes());
        }
    });
    acceptFolderDrops(ui_->Edit1, [this](const std::string& folder) { setSortFolder(folder); });
    connectKeyboard();
    connectUndatedFolder();
    for (QCheckBox* box : {ui_->MonthChk, ui_->DayChk}) {
        connect(box, &QCheckBox::toggled, this, &TForm1::showLayoutExample);
    }
    connect(ui_->LayoutBox, &QComboBox::currentIndexChanged, this, &TForm1::showLayoutExample);
    connectTemplates();
    connect(ui_->RadioGroup2->item(1), &QRadioButton::toggled, sortTab_, &SortTab::showMoveNotice);
    // The camera's pattern is for a card: what the card's system and desktops leave on it stays
    // out with it. Another pattern leaves the box as it is.
    connect(ui_->ComboBox1, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index == ui_->ComboBox1->count() - 1) {
            ui_->SkipClutterChk->setChecked(true);
            ui_->CompanionsChk->setChecked(true);
            // A card's photos: by the date taken, to the day, each one imported once.
            ui_->RadioGroup1->setItemIndex(static_cast<int>(SortRule::DateTaken));
            ui_->MonthChk->setChecked(true);
            ui_->DayChk->setChecked(true);
            ui_->SkipIdenticalChk->setChecked(true);
            ui_->SkipSortedChk->setChecked(true);
        }
    });
    for (QComboBox* box : findChildren<QComboBox*>()) {
        chooseBySelectionInList(box);
    }
    showLayoutExample();
}

void TForm1::FormCreate() {
    StopRequested = false;
    ResetToIdle();
}

void TForm1::ResetToIdle() {
    list_.reset();
    ui_->ProgressBar1->setValue(0);
    list_.setRowCount(2);
    list_.emptyRow(1);
    model_->reload();
    for (int column = 0; column < ResultsList::kColumns; ++column) {
        ui_->StringGrid1->setColumnWidth(column, gridColumnWidth(column));
    }
    searchTab_->reset();
    ui_->Label4->setText(tr(" Статус сортировки"));
    ui_->PaceLabel->clear();
    ui_->OpenDestinationBut->hide();
    setListEditable(true);
    ui_->cancel1->setEnabled(false);
    ui_->Cancel2->setEnabled(false);
    ui_->SortBut->setEnabled(false);
}

int TForm1::gridColumnWidth(int column) const {
    const int design = ResultsList::kColumnWidths[static_cast<std::size_t>(column)];
    const int dates = ResultsList::kColumnWidths[ResultsList::Created];
    // Date columns as wide as the locale's dates need; what they gain, the path column gives,
    // so that the extension column stays in sight.
    switch (column) {
    case ResultsList::Created:
    case ResultsList::Modified:
        return dateColumnWidth_;
    case ResultsList::Path:
        return std::max(design / 2, design - 2 * (dateColumnWidth_ - dates)) + pathGrowth_;
    default:
        return design;
    }
}

void TForm1::ShowElapsedTime(std::chrono::steady_clock::time_point start) {
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    ui_->Label6->setText(
        tr("Затрачено времени: %1")
            .arg(QString::fromStdString(formatElapsed(spent.count(), dates_.timeSeparator))));
}

void TForm1::syncView() {
    model_->sync();
}

void TForm1::setFolderDialog(TForm2* dialog) {
    Form2 = dialog;
    if (dialog == nullptr) {
        return;
    }
    // The folder goes to the tab in front, whose "Выбрать" opened the dialog; a dialog given
    // up for another is no longer heard.
    connect(dialog, &TForm2::folderChosen, this, [this, dialog](const QByteArray& bytes) {
        if (dialog != Form2) {
            return;
        }
        if (ui_->PageControl1->currentIndex() == 0) {
            setSearchFolder(bytes.toStdString());
        } else {
            setSortFolder(bytes.toStdString());
        }
    });
}

void TForm1::Select1Click() {
    if (Form2 == nullptr) {
        return;
    }
    // The dialog opens at the folder the tab's edit names, or at its nearest existing folder.
    Form2->openAt(ui_->PageControl1->currentIndex() == 0 ? searchFolderBytes() : sortFolderBytes());
    Form2->exec();
    ui_->StaticText1->setText(QStringLiteral("  ") + QString::fromStdString(ShortenPath(
                                                         Form2->selectedPath().toStdString(), 60)));
}

void TForm1::setSearchFolder(const std::string& bytes) {
    searchFolder_.choose(bytes);
    ui_->Edit2->setText(ChosenFolder::textOf(bytes));
}

void TForm1::setSortFolder(const std::string& bytes) {
    sortFolder_.choose(bytes);
    ui_->Edit1->setText(ChosenFolder::textOf(bytes));
}

std::string TForm1::searchFolderBytes() const {
    return searchFolder_.bytesFor(ui_->Edit2->text());
}

std::string TForm1::sortFolderBytes() const {
    return sortFolder_.bytesFor(ui_->Edit1->text());
}

void TForm1::N2Click() {
    close();
}

void TForm1::N3Click() {
    if (AboutBox == nullptr) {
        return;
    }
    AboutBox->show();
    AboutBox->raise();
    AboutBox->activateWindow();
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (sortAnchors_ != nullptr) {
        sortAnchors_->apply();
    }
    // The path column takes what the window is wider than designed, on top of the width the
    // user gave it.
    const int growth = std::max(0, width() - kDesignSize.width());
    if (growth != pathGrowth_) {
        ui_->StringGrid1->setColumnWidth(
            ResultsList::Path,
            std::max(20, ui_->StringGrid1->columnWidth(ResultsList::Path) + growth - pathGrowth_));
        pathGrowth_ = growth;
    }
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!event->spontaneous()) {
        keepOnScreen(*this);
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    // A search or sort running inside a handler would otherwise go on unseen to its end.
    StopRequested = true;
    emit closing();
    event->accept();
}

} // namespace brelk
