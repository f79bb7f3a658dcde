// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/main_form.h"

#include "core/elapsed_time.h"
#include "core/shorten_path.h"
#include "forms/about_box.h"
#include "forms/app_font.h"
#include "forms/enabled_follower.h"
#include "forms/error_guard.h"
#include "forms/folder_drop.h"
#include "forms/folder_form.h"
#include "forms/list_choice.h"
#include "forms/named_control.h"
#include "forms/off_hint.h"
#include "forms/radio_group.h"
#include "forms/results_grid.h"
#include "forms/results_table_model.h"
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
    : QMainWindow(parent), dates_(currentDateSettings()), servicer_([this] {
          flushCounter();
          syncView();
      }) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Brelk 1.0"));
    setWindowIcon(programIcon());
    setFont(tahoma(kControlFont));
    buildWindow();
    transferWindows_ = std::make_unique<TransferWindows>(this);
    connectHandlers();
    FormCreate();
}

TForm1::~TForm1() {
    // The list dies before the widgets: the grid must not read it while it is torn down, and a
    // window closed by its destruction is no program ending.
    blockSignals(true);
    StringGrid1->setModel(nullptr);
}

void TForm1::buildWindow() {
    // Outer bounds 638 × 478 at (225, 146); the client area holds the menu bar.
    move(225, 146);
    resize(kDesignSize);

    auto* central = new QWidget(this);
    QVBoxLayout* layout = stackedLayout(central);
    PageControl1 = named(new QTabWidget(central), "PageControl1");
    TabSheet1 = named(new QWidget, "TabSheet1");
    TabSheet2 = named(new QWidget, "TabSheet2");
    PageControl1->addTab(TabSheet1, tr("Поиск"));
    PageControl1->addTab(TabSheet2, tr("Сортировка"));
    ProgressBar1 = named(new QProgressBar(central), "ProgressBar1");
    ProgressBar1->setFixedHeight(13);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setAccessibleName(tr("Ход сортировки"));
    StaticText1 = named(new QLabel(QStringLiteral("Dir"), central), "StaticText1");
    StaticText1->setFixedHeight(17);
    StaticText1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    layout->addWidget(PageControl1, 1);
    layout->addWidget(ProgressBar1);
    layout->addWidget(StaticText1);
    setCentralWidget(central);

    N1 = menuBar()->addMenu(tr("Файл"));
    N1->setObjectName(QStringLiteral("N1"));
    UndoLastSortAction = N1->addAction(tr("Отменить последнюю сортировку"));
    UndoLastSortAction->setObjectName(QStringLiteral("UndoLastSortAction"));
    SortJournalAction = N1->addAction(tr("Журнал сортировок…"));
    SortJournalAction->setObjectName(QStringLiteral("SortJournalAction"));
    N1->addSeparator();
    N2 = N1->addAction(tr("Выход"));
    N2->setObjectName(QStringLiteral("N2"));
    N2->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    N3 = menuBar()->addAction(tr("О программе"));
    N3->setObjectName(QStringLiteral("N3"));

    buildSearchTab();
    buildSortTab();
}

void TForm1::buildSearchTab() {
    QVBoxLayout* layout = stackedLayout(TabSheet1);

    GroupBox3 = boldGroup(tr("Папка:"), TabSheet1, "GroupBox3");
    GroupBox3->setFixedHeight(49);
    folderChooser(GroupBox3, Select1, "Select1", Edit2, "Edit2", tr("НЕ ВЫБРАНА"),
                  tr("Папка поиска"));
    regularChildren(GroupBox3);

    auto* middle = new QWidget(TabSheet1);
    middle->setFixedHeight(72);
    GroupBox1 = boldGroup(tr("Параметры поиска:"), middle, "GroupBox1");
    GroupBox1->setGeometry(0, 3, 401, 69);
    Label1 = label(tr("&Тип файла:"), GroupBox1, "Label1", 12, 17, 80);
    ComboBox1 = named(new QComboBox(GroupBox1), "ComboBox1");
    ComboBox1->setEditable(true);
    // A typed pattern is searched for, not kept: the list stays the program's own seven, then
    // today's photo and video formats, then a camera's card in one go (";" joins patterns).
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->addItems({QStringLiteral("*.*"), QStringLiteral("*.jpg"), QStringLiteral("*.gif"),
                         QStringLiteral("*.bmp"), QStringLiteral("*.txt"), QStringLiteral("*.rar"),
                         QStringLiteral("readme.txt"), QStringLiteral("*.jpeg"),
                         QStringLiteral("*.png"), QStringLiteral("*.heic"), QStringLiteral("*.mp4"),
                         QStringLiteral("*.mov"), QString::fromLatin1(kCameraFiles)});
    // The open list is as wide as its longest pattern, so the camera's reads whole.
    ComboBox1->view()->setMinimumWidth(ComboBox1->view()->sizeHintForColumn(0) + 24);
    ComboBox1->setCurrentIndex(0);
    ComboBox1->setEditText(QStringLiteral("*.*"));
    ComboBox1->setGeometry(12, 32, 89, 21);
    // A screen reader names the box by its label.
    Label1->setBuddy(ComboBox1);
    FindBut =
        named(new QPushButton(QIcon(QStringLiteral(":/glyphs/find.png")), tr("&Поиск"), GroupBox1),
              "FindBut");
    FindBut->setIconSize(QSize(16, 16));
    FindBut->setGeometry(116, 30, 65, 25);
    cancel1 = named(new QPushButton(tr("&Отмена"), GroupBox1), "cancel1");
    cancel1->setGeometry(188, 30, 65, 25);
    cancel1->setEnabled(false);
    AddBox1 = named(new QCheckBox(tr("&Добавлять"), GroupBox1), "AddBox1");
    AddBox1->setToolTip(tr("Добавлять найденные файлы к списку, а не начинать его заново"));
    AddBox1->setGeometry(288, 34, 81, 17);
    clear = named(new QToolButton(GroupBox1), "clear");
    clear->setText(QStringLiteral("c&lear"));
    clear->setAutoRaise(true);
    clear->setGeometry(366, 9, 31, 15);
    clear->setAccessibleName(tr("Очистить список"));
    regularChildren(GroupBox1);
    clear->setFont(tahoma(9));

    GroupBox6 = boldGroup(tr("Статус:"), middle, "GroupBox6");
    GroupBox6->setGeometry(405, 3, 216, 69);
    StatusText1 = named(new QLabel(tr("Статус поиска"), GroupBox6), "StatusText1");
    StatusText1->setGeometry(8, 17, 193, 17);
    StatusText1->setFixedSize(193, 17);
    StatusText1->setAlignment(Qt::AlignCenter);
    StatusText1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    StatusText1->setAutoFillBackground(true);
    QPalette statusPalette = StatusText1->palette();
    statusPalette.setColor(QPalette::Window, Qt::white);
    statusPalette.setColor(QPalette::WindowText, Qt::black);
    StatusText1->setPalette(statusPalette);
    Label2 = label(tr("В списке:"), GroupBox6, "Label2", 8, 33, 200);
    Label6 = label(tr("Затрачено времени:"), GroupBox6, "Label6", 8, 47, 200);
    regularChildren(GroupBox6);

    GroupBox2 = boldGroup(tr("Результаты:"), TabSheet1, "GroupBox2");
    // As designed at design size; the grid takes what a taller window adds.
    GroupBox2->setMinimumHeight(242);
    GroupBox2->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto* gridLayout = new QVBoxLayout(GroupBox2);
    gridLayout->setContentsMargins(2, 2, 2, 2);
    StringGrid1 = named(new QTableView(GroupBox2), "StringGrid1");
    StringGrid1->setAccessibleName(tr("Найденные файлы"));
    model_ = new ResultsTableModel(list_, this);
    StringGrid1->setModel(model_);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    StringGrid1->setShowGrid(true);
    StringGrid1->setWordWrap(false);
    StringGrid1->verticalHeader()->hide();
    StringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid1->verticalHeader()->setMinimumSectionSize(16);
    StringGrid1->verticalHeader()->setDefaultSectionSize(16);
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    StringGrid1->horizontalHeader()->setHighlightSections(false);
    StringGrid1->setFont(tahoma(kControlFont));
    StringGrid1->setItemDelegate(new GridCellDelegate(StringGrid1));
    dateColumnWidth_ =
        dateColumnWidth(QFontMetrics(StringGrid1->font()), dates_,
                        ResultsList::kColumnWidths[static_cast<std::size_t>(ResultsList::Created)]);
    gridLayout->addWidget(StringGrid1);
    regularChildren(GroupBox2);

    layout->addWidget(GroupBox3);
    layout->addWidget(middle);
    // Gives way first where the tab is smaller than designed; never grows.
    layout->addSpacerItem(
        new QSpacerItem(0, kGapAboveResults, QSizePolicy::Minimum, QSizePolicy::Preferred));
    layout->addWidget(GroupBox2, 1);
}

void TForm1::buildSortTab() {
    QVBoxLayout* layout = stackedLayout(TabSheet2);

    GroupBox4 = boldGroup(tr("Папка:"), TabSheet2, "GroupBox4");
    GroupBox4->setFixedHeight(76);
    folderChooser(GroupBox4, Select2, "Select2", Edit1, "Edit1", QString(), tr("Папка назначения"));
    setSortFolder(defaultSortFolder());
    MonthChk = named(new QCheckBox(tr("&Месяц"), GroupBox4), "MonthChk");
    MonthChk->setGeometry(490, 55, 58, 17);
    DayChk = named(new QCheckBox(tr("&Число"), GroupBox4), "DayChk");
    DayChk->setGeometry(558, 55, 49, 17);
    // These boxes are as narrow as their captions in Tahoma; a tighter gap after the box keeps
    // "Число" whole in a wider font.
    for (QCheckBox* box : {MonthChk, DayChk}) {
        box->setStyleSheet(QStringLiteral("QCheckBox { spacing: 3px; }"));
    }
    regularChildren(GroupBox4);

    // Below the folder group the controls keep their design positions (tab top + 76).
    auto* rest = new QWidget(TabSheet2);
    rest->setMinimumHeight(260);
    RadioGroup1 = named(new RadioGroup(tr("Сортировать по:"),
                                       {tr("Дате &изменения"), tr("Дате со&здания"),
                                        tr("&Расширению"), tr("&Дате съёмки")},
                                       rest),
                        "RadioGroup1");
    // Four rules: taller than the three of the original design, the status group moved down.
    RadioGroup1->setGeometry(0, 0, 124, 112);
    RadioGroup2 = named(new RadioGroup(tr("Файлы"), {tr("&Копировать"), tr("&Переместить")}, rest),
                        "RadioGroup2");
    RadioGroup2->setGeometry(129, 0, 124, 112);
    // Unchecked, a sort gives a taken name a "(n)" name whatever the file holds.
    SkipIdenticalChk = named(new QCheckBox(tr("Пропускать &одинаковые"), rest), "SkipIdenticalChk");
    SkipIdenticalChk->setGeometry(262, 8, 200, 17);
    // Below the box, in the room the two radio groups leave beside them.
    LayoutLabel = label(tr("Вид п&апок:"), rest, "LayoutLabel", 262, 36, 200);
    LayoutBox = named(new QComboBox(rest), "LayoutBox");
    LayoutBox->addItems({tr("Названия месяцев"), tr("Номера месяцев"), tr("Номер и название"),
                         tr("Одним уровнем")});
    LayoutBox->setGeometry(262, 52, 200, 21);
    LayoutLabel->setBuddy(LayoutBox);
    // One line: the longest example, a day alone in its words, takes two thirds of it.
    LayoutExample = label(QString(), rest, "LayoutExample", 262, 78, 355);
    LayoutExample->setFixedHeight(16);
    LayoutExample->setWordWrap(true);
    LayoutExample->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Below the choices above, where the design has nothing; unchecked, every file listed is
    // sorted, as described.
    SkipClutterChk =
        named(new QCheckBox(tr("Пропускать служебные &файлы"), rest), "SkipClutterChk");
    SkipClutterChk->setGeometry(262, 97, 355, 17);
    GroupBox5 = named(new QGroupBox(tr("Состояние:"), rest), "GroupBox5");
    GroupBox5->setGeometry(0, 118, 622, 61);
    Label4 = label(QString(), GroupBox5, "Label4", 8, 24, 606);
    // A sort's summary may take a second line; a line of status stays where it was.
    Label4->setWordWrap(true);
    Label4->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label4->resize(606, 2 * Label4->height());
    SortBut = named(new QToolButton(rest), "SortBut");
    SortBut->setText(tr("Сор&тировать"));
    SortBut->setIcon(QIcon(QStringLiteral(":/glyphs/sort.png")));
    SortBut->setIconSize(QSize(16, 16));
    SortBut->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    SortBut->setFont(tahoma(kControlFont, true));
    SortBut->setGeometry(369, 220, 120, 33);
    SortBut->setEnabled(false);
    Cancel2 = named(new QPushButton(tr("Отм&ена"), rest), "Cancel2");
    Cancel2->setGeometry(496, 220, 120, 33);
    Cancel2->setEnabled(false);
    // Beside the sort's buttons, where the design has room; hidden until a sort has ended.
    ReportBut = named(new QPushButton(tr("От&чёт"), rest), "ReportBut");
    ReportBut->setGeometry(115, 220, 120, 33);
    ReportBut->hide();
    PreviewBut = named(new QPushButton(tr("Предпро&смотр"), rest), "PreviewBut");
    PreviewBut->setGeometry(242, 220, 120, 33);
    new EnabledFollower(SortBut, PreviewBut);
    // Between the status and the buttons: the pace during a sort, and after it a way to the
    // destination; empty and hidden while no sort has run.
    PaceLabel = label(QString(), rest, "PaceLabel", 0, 190, 412);
    OpenDestinationBut =
        named(new QPushButton(tr("Открыть папку &назначения"), rest), "OpenDestinationBut");
    OpenDestinationBut->setGeometry(422, 185, 200, 25);
    OpenDestinationBut->hide();
    SortHint = label(tr("«Сортировать» и «Предпросмотр» станут доступны после поиска."), rest,
                     "SortHint", 0, 190, 412);
    new OffHint(SortHint, {SortBut, Cancel2}, [this] {
        return !SortBut->isEnabled() && !Cancel2->isEnabled() && PaceLabel->text().isEmpty();
    });

    // A word on the choices whose caption alone doesn't say it all.
    MonthChk->setToolTip(tr("Папка месяца под папкой года"));
    DayChk->setToolTip(tr("Папка числа под папкой месяца"));
    RadioGroup1->item(3)->setToolTip(
        tr("Дата из самой фотографии или видео (EXIF, XMP, заголовок видео); у файла без неё — "
           "дата изменения"));
    RadioGroup2->item(1)->setToolTip(
        tr("Исходный файл удаляется, только когда его копия уже записана на диск"));
    SkipIdenticalChk->setToolTip(
        tr("Не делать второй копии, если такой же файл (тот же размер, те же байты) уже есть "
           "в папке назначения под его именем или именем «(n)»"));
    LayoutBox->setToolTip(tr("Как называются и вкладываются папки дат"));
    PreviewBut->setToolTip(tr("Показать, куда попадёт каждый файл, ничего не записывая"));

    layout->addWidget(GroupBox4);
    layout->addWidget(rest, 1);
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
    queued(FindBut, &TForm1::FindButClick);
    wire(cancel1, &QPushButton::clicked, &TForm1::Cancel1Click);
    wire(clear, &QToolButton::clicked, &TForm1::clearClick);
    queued(SortBut, &TForm1::SortButClick);
    wire(Cancel2, &QPushButton::clicked, &TForm1::Cancel2Click);
    wire(ReportBut, &QPushButton::clicked, &TForm1::ReportButClick);
    wire(PreviewBut, &QPushButton::clicked, &TForm1::PreviewButClick);
    wire(Select1, &QPushButton::clicked, &TForm1::Select1Click);
    wire(Select2, &QPushButton::clicked, &TForm1::Select1Click);
    wire(N2, &QAction::triggered, &TForm1::N2Click);
    wire(N3, &QAction::triggered, &TForm1::N3Click);
    wire(UndoLastSortAction, &QAction::triggered, &TForm1::UndoLastSortClick);
    wire(SortJournalAction, &QAction::triggered, &TForm1::SortJournalClick);
    wire(OpenDestinationBut, &QPushButton::clicked, &TForm1::OpenDestinationButClick);
    acceptFolderDrops(Edit2, [this](const std::string& folder) { setSearchFolder(folder); });
    acceptFolderDrops(Edit1, [this](const std::string& folder) { setSortFolder(folder); });
    connectKeyboard();
    for (QCheckBox* box : {MonthChk, DayChk}) {
        connect(box, &QCheckBox::toggled, this, &TForm1::showLayoutExample);
    }
    connect(LayoutBox, &QComboBox::currentIndexChanged, this, &TForm1::showLayoutExample);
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
    unreadFolders_.clear();
    ProgressBar1->setValue(0);
    list_.setRowCount(2);
    list_.emptyRow(1);
    model_->reload();
    for (int column = 0; column < ResultsList::kColumns; ++column) {
        StringGrid1->setColumnWidth(column, gridColumnWidth(column));
    }
    StatusText1->setText(tr("Статус поиска"));
    setStatusColour(palette().color(QPalette::WindowText)); // a search's warning goes with it
    Label4->setText(tr(" Статус сортировки"));
    PaceLabel->clear();
    OpenDestinationBut->hide();
    pendingCounter_ = -1; // a count from before the reset must not come back
    Label2->setText(tr("В списке:"));
    Label6->setText(tr("Затрачено времени:"));
    setListEditable(true);
    cancel1->setEnabled(false);
    Cancel2->setEnabled(false);
    SortBut->setEnabled(false);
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
    Label6->setText(
        tr("Затрачено времени: %1")
            .arg(QString::fromStdString(formatElapsed(spent.count(), dates_.timeSeparator))));
}

void TForm1::syncView() {
    model_->sync();
}

void TForm1::Select1Click() {
    if (Form2 == nullptr) {
        return;
    }
    // The dialog opens at the folder the tab's edit names, or at its nearest existing folder.
    Form2->openAt(PageControl1->currentIndex() == 0 ? searchFolderBytes() : sortFolderBytes());
    Form2->exec();
    StaticText1->setText(QStringLiteral("  ") + QString::fromStdString(ShortenPath(
                                                    Form2->selectedPath().toStdString(), 60)));
}

void TForm1::setSearchFolder(const std::string& bytes) {
    searchFolder_.choose(bytes);
    Edit2->setText(ChosenFolder::textOf(bytes));
}

void TForm1::setSortFolder(const std::string& bytes) {
    sortFolder_.choose(bytes);
    Edit1->setText(ChosenFolder::textOf(bytes));
}

std::string TForm1::searchFolderBytes() const {
    return searchFolder_.bytesFor(Edit2->text());
}

std::string TForm1::sortFolderBytes() const {
    return sortFolder_.bytesFor(Edit1->text());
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
    // The path column takes what the window is wider than designed, on top of the width the
    // user gave it.
    const int growth = std::max(0, width() - kDesignSize.width());
    if (growth != pathGrowth_) {
        StringGrid1->setColumnWidth(
            ResultsList::Path,
            std::max(20, StringGrid1->columnWidth(ResultsList::Path) + growth - pathGrowth_));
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
