// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's controls: where each stands, its caption and the Form
// control it shows.
#include "app/dava.h"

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

template <class W> W* make(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* w = new W(parent);
    w->setObjectName(name);
    w->setGeometry(geometry);
    return w;
}

template <class W> W* make(QWidget* parent, const char* name, const QRect& geometry, const char* text)
{
    auto* w = make<W>(parent, name, geometry);
    w->setText(text);
    return w;
}

// Three tabs must fit the narrow column side by side, as on the forms.
void compactTabs(QTabWidget* tabs)
{
    tabs->setUsesScrollButtons(false);
    tabs->setElideMode(Qt::ElideNone);
    tabs->setStyleSheet("QTabBar::tab { padding: 2px 4px; }");
}

QWidget* page(QTabWidget* tabs, const char* name, const char* caption)
{
    auto* p = new QWidget;
    p->setObjectName(name);
    tabs->addTab(p, caption);
    return p;
}

} // namespace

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

    // Labels under the plot.
    bind(make<QLabel>(c, "Label1", QRect(18, 346, 60, 14), "0000ch"), &Form::Label1);
    bind(make<QLabel>(c, "Label3", QRect(138, 346, 40, 14), "@1024"), &Form::Label3);
    make<QLabel>(c, "Label5", QRect(180, 346, 10, 14), "[");
    bind(make<QLabel>(c, "Label8", QRect(200, 346, 46, 14), "0.00"), &Form::Label8);
    bind(make<QLabel>(c, "Label9", QRect(248, 346, 30, 14), "keV"), &Form::Label9);
    make<QLabel>(c, "Label6", QRect(280, 346, 10, 14), "]");
    bind(make<QLabel>(c, "Label7", QRect(296, 346, 54, 14), "12345678"), &Form::Label7);
    make<QLabel>(c, "Label10", QRect(352, 346, 50, 14), "Counts");
    bind(make<QLabel>(c, "Label2", QRect(490, 346, 44, 14), "2047ch"), &Form::Label2);

    // The free strip under the scroll bar, clear of every control.
    bind(make<QLabel>(c, "PresetProgress", QRect(8, 380, 523, 16), ""), &Form::PresetProgress);
    auto* scroll = make<QScrollBar>(c, "ScrollBar1", QRect(8, 360, 523, 16));
    scroll->setOrientation(Qt::Horizontal);
    connect(scroll, &QAbstractSlider::actionTriggered, this, [this](int action) { scrolled(scrollCodeOf(action)); });
    scroll->installEventFilter(this);

    // Right column, top: acquisition pages.
    auto* axfm = make<QTabWidget>(c, "AXFM", QRect(540, 4, 184, 112));
    compactTabs(axfm);
    QWidget* vire = page(axfm, "VIRE", "VIRE Mode");
    bind(make<QLineEdit>(vire, "Edit4", QRect(6, 6, 80, 20), "ScanCount"), &Form::Edit4);
    make<QLabel>(vire, "Label4", QRect(92, 8, 40, 16), "scans");
    bind(make<QPushButton>(vire, "VireStart", QRect(4, 30, 54, 24), "Start"), &Form::VireStart);
    bind(make<QPushButton>(vire, "VireStop", QRect(62, 30, 54, 24), "Abort"), &Form::VireStop);
    bind(make<QPushButton>(vire, "VireClear", QRect(120, 30, 54, 24), "Clear"), &Form::VireClear);
    make<QPushButton>(vire, "Button7", QRect(4, 58, 54, 24), "SetUp");
    // Nothing runs a test: the box is shown as it is on the page, but cannot be ticked.
    make<QCheckBox>(vire, "CheckBox1", QRect(66, 60, 100, 20), "TestRun")->setEnabled(false);

    QWidget* dava = page(axfm, "DAVA", "  MCA ");
    make<QPushButton>(dava, "McaOpen", QRect(4, 4, 80, 24), "OpenMCA");
    bind(make<QLineEdit>(dava, "Edit2", QRect(92, 6, 80, 20), "Dev#"), &Form::Edit2);
    make<QPushButton>(dava, "Button10", QRect(4, 32, 80, 24), "SetUp");
    bind(make<QPushButton>(dava, "McaStart", QRect(4, 60, 54, 24), "Start"), &Form::McaStart);
    bind(make<QPushButton>(dava, "McaStop", QRect(62, 60, 54, 24), "Stop"), &Form::McaStop);
    bind(make<QPushButton>(dava, "McaClear", QRect(120, 60, 54, 24), "Clear"), &Form::McaClear);

    buildRoiPage(page(axfm, "ROISet", " ROI"));
    axfm->setCurrentWidget(dava);

    // Right column, middle: vertical scale and channel axis.
    auto* panel = make<QWidget>(c, "Panel1", QRect(540, 120, 184, 88));
    auto* vfs = make<QGroupBox>(panel, "GroupBox1", QRect(0, 0, 88, 88));
    vfs->setTitle("VFS");
    make<QPushButton>(vfs, "LogDisp", QRect(6, 18, 50, 24), "LOG");
    auto* upDown = make<QWidget>(vfs, "UpDown1", QRect(60, 18, 22, 64));
    make<QToolButton>(upDown, "UpDown1Up", QRect(0, 0, 22, 32))->setArrowType(Qt::UpArrow);
    make<QToolButton>(upDown, "UpDown1Down", QRect(0, 32, 22, 32))->setArrowType(Qt::DownArrow);
    make<QPushButton>(vfs, "AutoVfs", QRect(6, 54, 50, 24), "Auto");
    auto* xAxis = make<QGroupBox>(panel, "GroupBox2", QRect(92, 0, 92, 88));
    xAxis->setTitle("X-Axis");
    make<QPushButton>(xAxis, "Expand", QRect(6, 16, 80, 20), "<< >>");
    make<QPushButton>(xAxis, "Compres", QRect(6, 38, 80, 20), ">> <<");
    make<QPushButton>(xAxis, "SnapPeak", QRect(6, 60, 80, 20), "Snap Peak");

    // Right column, lower: calibration, print and activity pages.
    auto* pages = make<QTabWidget>(c, "PageControl1", QRect(540, 212, 184, 146));
    compactTabs(pages);
    buildCalibPage(page(pages, "TabSheet1", "Eng.Calib"));
    QWidget* print = page(pages, "TabSheet2", " Print");
    auto* mem = make<QGroupBox>(print, "RadioGroup1", QRect(4, 2, 80, 112));
    mem->setTitle("Mem");
    bind(make<QRadioButton>(mem, "McaMem", QRect(8, 18, 66, 20), "MCA"), &Form::McaMem);
    bind(make<QRadioButton>(mem, "Mem1Spec", QRect(8, 40, 66, 20), "Mem1"), &Form::Mem1Spec);
    bind(make<QRadioButton>(mem, "Mem2Spec", QRect(8, 62, 66, 20), "Mem2"), &Form::Mem2Spec);
    bind(make<QRadioButton>(mem, "Mem3Spec", QRect(8, 84, 66, 20), "Mem3"), &Form::Mem3Spec);
    make<QPushButton>(print, "FWHM", QRect(90, 4, 84, 22), "FWHM Calic.");
    bind(make<QLineEdit>(print, "FwhmVal", QRect(90, 27, 84, 18), "Ch [ keV ]"), &Form::FwhmVal);
    make<QPushButton>(print, "OverLapON", QRect(90, 46, 84, 22), "SnapShot");
    make<QPushButton>(print, "PrintSpec", QRect(90, 70, 84, 22), "H.Copy");
    make<QPushButton>(print, "PlotLpt", QRect(90, 94, 84, 22), "Plot");
    QWidget* bq = page(pages, "TabSheet3", " Bq. Calic");
    make<QPushButton>(bq, "SaveSpec", QRect(4, 4, 80, 24), "SaveSpec");
    make<QPushButton>(bq, "ReadSpec", QRect(90, 4, 84, 24), "ReadSpec");
    make<QPushButton>(bq, "ExpertMode", QRect(4, 34, 80, 24), "Re Calic");
    make<QPushButton>(bq, "BGfile", QRect(90, 34, 84, 24), "BG File");
    make<QPushButton>(bq, "BqCalic", QRect(4, 70, 170, 36), "  Bq. Calic");
    // In the free strip under the calculation, clear of every other control.
    make<QPushButton>(bq, "ResultDetails", QRect(4, 108, 170, 18), "Result details…");
    pages->setCurrentWidget(bq);

    auto* edit1 = make<QLineEdit>(c, "Edit1", QRect(540, 362, 184, 20), "Status");
    bind(edit1, &Form::Edit1);
    edit1->installEventFilter(this);

    auto* bar = make<QStatusBar>(c, "StatusBar1", QRect(0, kClientHeight - 19, kClientWidth, 19));
    bar->setSizeGripEnabled(false);
}

void TForm1::buildRoiPage(QWidget* roi)
{
    // Four rows that end inside the page: selector and name, ON and colour,
    // the two capture boxes, the two channel edits.
    auto* roiNo = make<QComboBox>(roi, "ROINoSelect", QRect(4, 2, 80, 20));
    for (int i = 0; i < 16; ++i)
        roiNo->addItem(i < 10 ? QString("ROI # %1").arg(i) : QString("ROI #%1").arg(i));
    roiNo->addItem("");
    roiNo->setMaxVisibleItems(16);
    roiNo->setCurrentIndex(-1);
    bind(roiNo, &Form::ROINoSelect);
    auto* element = make<QLineEdit>(roi, "Element", QRect(90, 2, 84, 20), "Element");
    element->setMaxLength(static_cast<int>(kRoiNameMax)); // what a region keeps of its name
    bind(element, &Form::Element);
    bind(make<QCheckBox>(roi, "ROIOnCheck", QRect(4, 24, 44, 18), "ON"), &Form::ROIOnCheck);
    auto* roiColor = make<QComboBox>(roi, "ROIColor", QRect(52, 23, 122, 20));
    for (const auto& c : kBasicColors)
        roiColor->addItem(swatch(c.color), c.name, QVariant::fromValue(c.color));
    selectColor(roiColor, f_.ROIColor.color);
    bind(roiColor, &Form::ROIColor);
    bind(make<QCheckBox>(roi, "ROILowCh", QRect(4, 44, 60, 16), "L_Ch"), &Form::ROILowCh);
    bind(make<QCheckBox>(roi, "ROIHighCh", QRect(90, 44, 60, 16), "H_Ch "), &Form::ROIHighCh);
    bind(make<QLineEdit>(roi, "EditROILow", QRect(4, 61, 80, 20)), &Form::EditROILow);
    bind(make<QLineEdit>(roi, "EditROIHigh", QRect(90, 61, 84, 20)), &Form::EditROIHigh);
}

void TForm1::buildCalibPage(QWidget* cal)
{
    // Per row: capture box, channel, energy; then unit and "Exec Calib".
    // The boxes wide enough for "H_Ch.", the channel fields for a centroid
    // "%8.2f" such as " 1428.95" whole.
    bind(make<QCheckBox>(cal, "LengCh", QRect(2, 4, 58, 18), "L_Ch."), &Form::LengCh);
    bind(make<QLineEdit>(cal, "LowCh", QRect(60, 3, 62, 20), "Low Ch"), &Form::LowCh);
    bind(make<QLineEdit>(cal, "LoEng", QRect(124, 3, 52, 20), "Low Energy"), &Form::LoEng);
    bind(make<QCheckBox>(cal, "HengCh", QRect(2, 28, 58, 18), "H_Ch."), &Form::HengCh);
    bind(make<QLineEdit>(cal, "HiCh", QRect(60, 27, 62, 20), "High Ch"), &Form::HiCh);
    bind(make<QLineEdit>(cal, "HiEng", QRect(124, 27, 52, 20), "Hi Energy"), &Form::HiEng);
    make<QLabel>(cal, "Unit", QRect(4, 55, 30, 16), "Unit:");
    bind(make<QLineEdit>(cal, "ChKev", QRect(36, 53, 50, 20), "keV"), &Form::ChKev);
    make<QPushButton>(cal, "EngCalib", QRect(90, 51, 86, 24), "Exec Calib");
}

} // namespace detkit
