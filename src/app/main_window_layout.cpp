// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's controls: where each stands, its caption and the Form
// control it shows, one row a control, in the order they are made (which is
// also the order the Tab key goes through them).
#include "app/dava.h"

#include <cstring>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>

#include "app/main_window_parts.h"
#include "app/paint_box_widget.h"
#include "display/roi.h"

namespace detkit {

namespace {

enum class Kind {
    label,
    lineEdit,
    pushButton,
    checkBox,
    radioButton,
    toolButton,
    comboBox,
    groupBox, // caption: its title
    panel,    // a plain container
    tabs,
    page, // a page of the tabs named as parent; caption: its tab
    scrollBar,
    statusBar
};

struct Row {
    const char* parent; // "" for the client area
    const char* name;
    Kind kind;
    QRect geometry; // within the parent; none for a page
    const char* caption = nullptr;
    Control Form::*control = nullptr; // the Form control it shows, if any
};

constexpr int kStatusBarHeight = 19;

constexpr Row kLayout[] = {
    // Labels under the plot.
    {"", "Label1", Kind::label, {18, 346, 60, 14}, "0000ch", &Form::Label1},
    {"", "Label3", Kind::label, {138, 346, 40, 14}, "@1024", &Form::Label3},
    {"", "Label5", Kind::label, {180, 346, 10, 14}, "["},
    {"", "Label8", Kind::label, {200, 346, 46, 14}, "0.00", &Form::Label8},
    {"", "Label9", Kind::label, {248, 346, 30, 14}, "keV", &Form::Label9},
    {"", "Label6", Kind::label, {280, 346, 10, 14}, "]"},
    {"", "Label7", Kind::label, {296, 346, 54, 14}, "12345678", &Form::Label7},
    {"", "Label10", Kind::label, {352, 346, 50, 14}, "Counts"},
    {"", "Label2", Kind::label, {490, 346, 44, 14}, "2047ch", &Form::Label2},
    // The free strip under the scroll bar, clear of every control.
    {"", "PresetProgress", Kind::label, {8, 380, 523, 16}, "", &Form::PresetProgress},
    {"", "ScrollBar1", Kind::scrollBar, {8, 360, 523, 16}},

    // Right column, top: acquisition pages.
    {"", "AXFM", Kind::tabs, {540, 4, 184, 112}},
    {"AXFM", "VIRE", Kind::page, {}, "VIRE Mode"},
    {"VIRE", "Edit4", Kind::lineEdit, {6, 6, 80, 20}, "ScanCount", &Form::Edit4},
    {"VIRE", "Label4", Kind::label, {92, 8, 40, 16}, "scans"},
    {"VIRE", "VireStart", Kind::pushButton, {4, 30, 54, 24}, "Start", &Form::VireStart},
    {"VIRE", "VireStop", Kind::pushButton, {62, 30, 54, 24}, "Abort", &Form::VireStop},
    {"VIRE", "VireClear", Kind::pushButton, {120, 30, 54, 24}, "Clear", &Form::VireClear},
    {"VIRE", "Button7", Kind::pushButton, {4, 58, 54, 24}, "SetUp"},
    {"VIRE", "CheckBox1", Kind::checkBox, {66, 60, 100, 20}, "TestRun"},
    {"AXFM", "DAVA", Kind::page, {}, "  MCA "},
    {"DAVA", "McaOpen", Kind::pushButton, {4, 4, 80, 24}, "OpenMCA"},
    {"DAVA", "Edit2", Kind::lineEdit, {92, 6, 80, 20}, "Dev#", &Form::Edit2},
    {"DAVA", "Button10", Kind::pushButton, {4, 32, 80, 24}, "SetUp"},
    {"DAVA", "McaStart", Kind::pushButton, {4, 60, 54, 24}, "Start", &Form::McaStart},
    {"DAVA", "McaStop", Kind::pushButton, {62, 60, 54, 24}, "Stop", &Form::McaStop},
    {"DAVA", "McaClear", Kind::pushButton, {120, 60, 54, 24}, "Clear", &Form::McaClear},
    // Four rows that end inside the page: selector and name, ON and colour,
    // the two capture boxes, the two channel edits.
    {"AXFM", "ROISet", Kind::page, {}, " ROI"},
    {"ROISet", "ROINoSelect", Kind::comboBox, {4, 2, 80, 20}, nullptr, &Form::ROINoSelect},
    {"ROISet", "Element", Kind::lineEdit, {90, 2, 84, 20}, "Element", &Form::Element},
    {"ROISet", "ROIOnCheck", Kind::checkBox, {4, 24, 44, 18}, "ON", &Form::ROIOnCheck},
    {"ROISet", "ROIColor", Kind::comboBox, {52, 23, 122, 20}, nullptr, &Form::ROIColor},
    {"ROISet", "ROILowCh", Kind::checkBox, {4, 44, 60, 16}, "L_Ch", &Form::ROILowCh},
    {"ROISet", "ROIHighCh", Kind::checkBox, {90, 44, 60, 16}, "H_Ch ", &Form::ROIHighCh},
    {"ROISet", "EditROILow", Kind::lineEdit, {4, 61, 80, 20}, nullptr, &Form::EditROILow},
    {"ROISet", "EditROIHigh", Kind::lineEdit, {90, 61, 84, 20}, nullptr, &Form::EditROIHigh},

    // Right column, middle: vertical scale and channel axis.
    {"", "Panel1", Kind::panel, {540, 120, 184, 88}},
    {"Panel1", "GroupBox1", Kind::groupBox, {0, 0, 88, 88}, "VFS"},
    {"GroupBox1", "LogDisp", Kind::pushButton, {6, 18, 50, 24}, "LOG"},
    {"GroupBox1", "UpDown1", Kind::panel, {60, 18, 22, 64}},
    {"UpDown1", "UpDown1Up", Kind::toolButton, {0, 0, 22, 32}},
    {"UpDown1", "UpDown1Down", Kind::toolButton, {0, 32, 22, 32}},
    {"GroupBox1", "AutoVfs", Kind::pushButton, {6, 54, 50, 24}, "Auto"},
    {"Panel1", "GroupBox2", Kind::groupBox, {92, 0, 92, 88}, "X-Axis"},
    {"GroupBox2", "Expand", Kind::pushButton, {6, 16, 80, 20}, "<< >>"},
    {"GroupBox2", "Compres", Kind::pushButton, {6, 38, 80, 20}, ">> <<"},
    {"GroupBox2", "SnapPeak", Kind::pushButton, {6, 60, 80, 20}, "Snap Peak"},

    // Right column, lower: calibration, print and activity pages.
    {"", "PageControl1", Kind::tabs, {540, 212, 184, 146}},
    // Per row: capture box, channel, energy; then unit and "Exec Calib". The
    // boxes wide enough for "H_Ch.", the channel fields for a centroid "%8.2f"
    // such as " 1428.95" whole.
    {"PageControl1", "TabSheet1", Kind::page, {}, "Eng.Calib"},
    {"TabSheet1", "LengCh", Kind::checkBox, {2, 4, 58, 18}, "L_Ch.", &Form::LengCh},
    {"TabSheet1", "LowCh", Kind::lineEdit, {60, 3, 62, 20}, "Low Ch", &Form::LowCh},
    {"TabSheet1", "LoEng", Kind::lineEdit, {124, 3, 52, 20}, "Low Energy", &Form::LoEng},
    {"TabSheet1", "HengCh", Kind::checkBox, {2, 28, 58, 18}, "H_Ch.", &Form::HengCh},
    {"TabSheet1", "HiCh", Kind::lineEdit, {60, 27, 62, 20}, "High Ch", &Form::HiCh},
    {"TabSheet1", "HiEng", Kind::lineEdit, {124, 27, 52, 20}, "Hi Energy", &Form::HiEng},
    {"TabSheet1", "Unit", Kind::label, {4, 55, 30, 16}, "Unit:"},
    {"TabSheet1", "ChKev", Kind::lineEdit, {36, 53, 50, 20}, "keV", &Form::ChKev},
    {"TabSheet1", "EngCalib", Kind::pushButton, {90, 51, 86, 24}, "Exec Calib"},
    {"PageControl1", "TabSheet2", Kind::page, {}, " Print"},
    {"TabSheet2", "RadioGroup1", Kind::groupBox, {4, 2, 80, 112}, "Mem"},
    {"RadioGroup1", "McaMem", Kind::radioButton, {8, 18, 66, 20}, "MCA", &Form::McaMem},
    {"RadioGroup1", "Mem1Spec", Kind::radioButton, {8, 40, 66, 20}, "Mem1", &Form::Mem1Spec},
    {"RadioGroup1", "Mem2Spec", Kind::radioButton, {8, 62, 66, 20}, "Mem2", &Form::Mem2Spec},
    {"RadioGroup1", "Mem3Spec", Kind::radioButton, {8, 84, 66, 20}, "Mem3", &Form::Mem3Spec},
    {"TabSheet2", "FWHM", Kind::pushButton, {90, 4, 84, 22}, "FWHM Calic."},
    {"TabSheet2", "FwhmVal", Kind::lineEdit, {90, 27, 84, 18}, "Ch [ keV ]", &Form::FwhmVal},
    {"TabSheet2", "OverLapON", Kind::pushButton, {90, 46, 84, 22}, "SnapShot"},
    {"TabSheet2", "PrintSpec", Kind::pushButton, {90, 70, 84, 22}, "H.Copy"},
    {"TabSheet2", "PlotLpt", Kind::pushButton, {90, 94, 84, 22}, "Plot"},
    {"PageControl1", "TabSheet3", Kind::page, {}, " Bq. Calic"},
    {"TabSheet3", "SaveSpec", Kind::pushButton, {4, 4, 80, 24}, "SaveSpec"},
    {"TabSheet3", "ReadSpec", Kind::pushButton, {90, 4, 84, 24}, "ReadSpec"},
    {"TabSheet3", "ExpertMode", Kind::pushButton, {4, 34, 80, 24}, "Re Calic"},
    {"TabSheet3", "BGfile", Kind::pushButton, {90, 34, 84, 24}, "BG File"},
    {"TabSheet3", "BqCalic", Kind::pushButton, {4, 70, 170, 36}, "  Bq. Calic"},
    // In the free strip under the calculation, clear of every other control.
    {"TabSheet3", "ResultDetails", Kind::pushButton, {4, 108, 170, 18}, "Result details…"},

    {"", "Edit1", Kind::lineEdit, {540, 362, 184, 20}, "Status", &Form::Edit1},
    {"",
     "StatusBar1",
     Kind::statusBar,
     {0, TForm1::kClientHeight - kStatusBarHeight, TForm1::kClientWidth, kStatusBarHeight}},
};

// The colour box's list: the sixteen basic colours by name.
constexpr struct {
    const char* name;
    Color color;
} kBasicColors[] = {{"clBlack", clBlack},   {"clMaroon", clMaroon},   {"clGreen", clGreen}, {"clOlive", clOlive},
                    {"clNavy", clNavy},     {"clPurple", clPurple},   {"clTeal", clTeal},   {"clGray", clGray},
                    {"clSilver", clSilver}, {"clRed", clRed},         {"clLime", clLime},   {"clYellow", clYellow},
                    {"clBlue", clBlue},     {"clFuchsia", clFuchsia}, {"clAqua", clAqua},   {"clWhite", clWhite}};

QIcon swatch(Color c)
{
    QPixmap p(12, 12);
    p.fill(QColor::fromRgb(toQRgb(c)));
    return QIcon(p);
}

ScrollCode scrollCodeOf(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        return ScrollCode::scLineUp;
    case QAbstractSlider::SliderSingleStepAdd:
        return ScrollCode::scLineDown;
    case QAbstractSlider::SliderPageStepSub:
        return ScrollCode::scPageUp;
    case QAbstractSlider::SliderPageStepAdd:
        return ScrollCode::scPageDown;
    case QAbstractSlider::SliderToMinimum:
        return ScrollCode::scTop;
    case QAbstractSlider::SliderToMaximum:
        return ScrollCode::scBottom;
    default:
        return ScrollCode::scTrack;
    }
}

// Three tabs must fit the narrow column side by side, as on the forms.
void compactTabs(QTabWidget* tabs)
{
    tabs->setUsesScrollButtons(false);
    tabs->setElideMode(Qt::ElideNone);
    tabs->setStyleSheet("QTabBar::tab { padding: 2px 4px; }");
}

template <class W> W* withText(W* w, const char* caption)
{
    if (caption != nullptr)
        w->setText(caption);
    return w;
}

// The widget of `row`, in `parent`; a page is added to its tabs.
QWidget* makeWidget(const Row& row, QWidget* parent)
{
    QWidget* w = nullptr;
    switch (row.kind) {
    case Kind::label:
        w = withText(new QLabel(parent), row.caption);
        break;
    case Kind::lineEdit:
        w = withText(new QLineEdit(parent), row.caption);
        break;
    case Kind::pushButton:
        w = withText(new QPushButton(parent), row.caption);
        break;
    case Kind::checkBox:
        w = withText(new QCheckBox(parent), row.caption);
        break;
    case Kind::radioButton:
        w = withText(new QRadioButton(parent), row.caption);
        break;
    case Kind::toolButton:
        w = new QToolButton(parent);
        break;
    case Kind::comboBox:
        w = new QComboBox(parent);
        break;
    case Kind::groupBox: {
        auto* box = new QGroupBox(parent);
        box->setTitle(row.caption);
        w = box;
        break;
    }
    case Kind::panel:
        w = new QWidget(parent);
        break;
    case Kind::tabs: {
        auto* tabs = new QTabWidget(parent);
        compactTabs(tabs);
        w = tabs;
        break;
    }
    case Kind::page:
        w = new QWidget;
        w->setObjectName(row.name);
        static_cast<QTabWidget*>(parent)->addTab(w, row.caption);
        return w;
    case Kind::scrollBar:
        w = new QScrollBar(Qt::Horizontal, parent);
        break;
    case Kind::statusBar:
        w = new QStatusBar(parent);
        break;
    }
    w->setObjectName(row.name);
    w->setGeometry(row.geometry);
    return w;
}

const Row* layoutRow(const char* name)
{
    for (const Row& row : kLayout)
        if (std::strcmp(row.name, name) == 0)
            return &row;
    return nullptr;
}

} // namespace

QRect formGeometry(const char* name)
{
    const Row* row = layoutRow(name);
    return row != nullptr ? row->geometry : QRect();
}

// Shows `c` in a colour box, adding it when it is none of the list (a colour read from a file).
void selectColor(QComboBox* box, std::uint32_t c)
{
    int i = box->findData(QVariant::fromValue(c));
    if (i < 0) {
        box->addItem(swatch(c), QString::asprintf("$%08X", c), QVariant::fromValue(c));
        i = box->count() - 1;
    }
    box->setCurrentIndex(i);
}

void TForm1::buildControls(QWidget* c)
{
    paintBox_ = new PaintBoxWidget(s_.surfaces.PaintBox, c);
    paintBox_->setObjectName("PaintBox1");
    paintBox_->setGeometry(5, 4, PlotSurfaces::kPaintBoxWidth, PlotSurfaces::kPaintBoxHeight);
    connect(paintBox_, &PaintBoxWidget::mouseDown, this,
            [this](int button, int x, int y) { emit paintBoxMouseDown(button, x, y); });
    paintBox_->installEventFilter(this);

    for (const Row& row : kLayout) {
        QWidget* parent = *row.parent == '\0' ? c : c->findChild<QWidget*>(row.parent);
        QWidget* w = makeWidget(row, parent);
        if (row.control != nullptr)
            bind(w, row.control);
    }
    finishControls(c);
}

void TForm1::finishControls(QWidget* c)
{
    auto* scroll = c->findChild<QScrollBar*>("ScrollBar1");
    connect(scroll, &QAbstractSlider::actionTriggered, this, [this](int action) { scrolled(scrollCodeOf(action)); });
    scroll->installEventFilter(this);
    // Nothing runs a test: the box is shown as it is on the page, but cannot be ticked.
    c->findChild<QWidget*>("CheckBox1")->setEnabled(false);
    c->findChild<QToolButton*>("UpDown1Up")->setArrowType(Qt::UpArrow);
    c->findChild<QToolButton*>("UpDown1Down")->setArrowType(Qt::DownArrow);

    auto* roiNo = c->findChild<QComboBox*>("ROINoSelect");
    for (int i = 0; i < 16; ++i)
        roiNo->addItem(i < 10 ? QString("ROI # %1").arg(i) : QString("ROI #%1").arg(i));
    roiNo->addItem("");
    roiNo->setMaxVisibleItems(16);
    roiNo->setCurrentIndex(-1);
    // What a region keeps of its name.
    c->findChild<QLineEdit*>("Element")->setMaxLength(static_cast<int>(kRoiNameMax));
    auto* roiColor = c->findChild<QComboBox*>("ROIColor");
    for (const auto& color : kBasicColors)
        roiColor->addItem(swatch(color.color), color.name, QVariant::fromValue(color.color));
    selectColor(roiColor, f_.ROIColor.color);

    c->findChild<QTabWidget*>("AXFM")->setCurrentWidget(c->findChild<QWidget*>("DAVA"));
    c->findChild<QTabWidget*>("PageControl1")->setCurrentWidget(c->findChild<QWidget*>("TabSheet3"));
    c->findChild<QLineEdit*>("Edit1")->installEventFilter(this);
    c->findChild<QStatusBar*>("StatusBar1")->setSizeGripEnabled(false);
}

} // namespace detkit
