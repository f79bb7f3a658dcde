// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The main window's controls, each under its object name, as the window's own files and its
// controllers see them; the window holds them privately.

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableView;
class QToolButton;
class QAction;

namespace brelk {

class RadioGroup;

struct MainWindowControls {
    // Search tab.
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QPushButton* Select1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QPushButton* FindBut = nullptr;
    QPushButton* cancel1 = nullptr;
    QCheckBox* AddBox1 = nullptr;
    QToolButton* clear = nullptr;
    QGroupBox* GroupBox6 = nullptr;
    QLabel* StatusText1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label6 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QTableView* StringGrid1 = nullptr;
    // Sort tab.
    QWidget* TabSheet2 = nullptr;
    QGroupBox* GroupBox4 = nullptr;
    QPushButton* Select2 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QCheckBox* MonthChk = nullptr;
    QCheckBox* DayChk = nullptr;
    // Offered while the search folder is on a removable disk: ejects it after a sort.
    QCheckBox* EjectChk = nullptr;
    RadioGroup* RadioGroup1 = nullptr;
    RadioGroup* RadioGroup2 = nullptr;
    QCheckBox* SkipIdenticalChk = nullptr;
    // "Вид папок": how the date levels are named, with an example from today's date.
    QLabel* LayoutLabel = nullptr;
    QComboBox* LayoutBox = nullptr;
    QLabel* LayoutExample = nullptr;
    // Leaves out what cameras and desktops leave on a card beside the photos.
    QCheckBox* SkipClutterChk = nullptr;
    QCheckBox* CompanionsChk = nullptr;
    // Leaves on the card what was sorted into the destination before.
    QCheckBox* SkipSortedChk = nullptr;
    QCheckBox* UndatedChk = nullptr;
    QLineEdit* UndatedEdit = nullptr;
    QPushButton* ClockBut = nullptr; // opens CameraClockDialog
    QGroupBox* GroupBox5 = nullptr;
    QLabel* Label4 = nullptr;
    QToolButton* SortBut = nullptr;
    QPushButton* Cancel2 = nullptr;
    // Shown once a sort has ended: opens the report of that sort.
    QPushButton* ReportBut = nullptr;
    // Enabled exactly when SortBut is: shows what the sort would do.
    QPushButton* PreviewBut = nullptr;
    // During a sort: "n из N", the rate and the time left. After it: a way to the destination.
    QLabel* PaceLabel = nullptr;
    // In PaceLabel's place while no sort runs and SortBut is off: a search comes first.
    QLabel* SortHint = nullptr;
    QPushButton* OpenDestinationBut = nullptr;
    // Window.
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* StaticText1 = nullptr;
    QMenu* N1 = nullptr;
    QAction* N2 = nullptr;
    QAction* N3 = nullptr;
    QAction* UndoLastSortAction = nullptr;
    QAction* SortJournalAction = nullptr;
};

} // namespace brelk
