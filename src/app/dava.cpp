// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/dava.h"

#include <algorithm>
#include <exception>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHelpEvent>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include "app/message_log.h"
#include "app/paint_box_widget.h"
#include "app/shell.h"
#include "display/roi.h"
#include "platform/convert.h"

namespace detkit {

namespace {

// The labels under the plot, left to right, at their forms' x. A label whose
// text is wider than the gap to the next pushes the next one right.
constexpr struct {
    const char* name;
    int x;
} kPlotLabels[] = {{"Label1", 18},  {"Label3", 138}, {"Label5", 180},  {"Label8", 200}, {"Label9", 248},
                   {"Label6", 280}, {"Label7", 296}, {"Label10", 352}, {"Label2", 490}};
constexpr int kPlotLabelGap = 1; // the next label starts on the first free pixel

// The readout's name and comment on the paint box: plot at x 16, text from
// x 50 of the plot to the times ending at 175, two rows from y 5.
constexpr int kPlotLeft = 16;
constexpr int kReadoutNameX = 50;
constexpr int kReadoutWidth = 125;
constexpr int kReadoutHeight = 32;
constexpr int kScrollArrowStep = 10; // channels an arrow moves the window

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

TForm1::TForm1(SharedState& state, Form& form, QWidget* parent) : QMainWindow(parent), s_(state), f_(form)
{
    setObjectName("Form1");
    showError_ = [this](const QString& message) { QMessageBox::critical(this, kProgramName, message); };
    setWindowTitle(kMainCaption);
    // One font everywhere: pages under a style sheet, menus and the About box
    // take the application's, not the window's.
    QApplication::setFont(programFont());

    client_ = new QWidget(this);
    client_->setObjectName("ClientArea");
    client_->setFixedSize(kClientWidth, kClientHeight);
    setCentralWidget(client_);
    buildControls(client_);
    buildMenu();
    addShortcuts();

    timer1_ = new QTimer(this);
    timer1_->setObjectName("Timer1");
    timer1_->setInterval(f_.Timer1.interval);
    connect(timer1_, &QTimer::timeout, this, [this] {
        if (tick_ && !closing_)
            run(tick_);
    });

    showForm(Refresh::labelsOnly); // the first paint runs the full redraw
    // A fixed single border: the window cannot be resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

TForm1::~TForm1() = default;

QFont TForm1::programFont()
{
    QFont f = QApplication::font();
    if (QFontDatabase::families().contains("IPAPGothic"))
        f = QFont("IPAPGothic");
    f.setPixelSize(12);
    return f;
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

QAction* TForm1::menuItem(QMenu* menu, const char* name, const char* caption)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    return a;
}

void TForm1::buildMenu()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu1");
    QMenu* file = bar->addMenu("&File");
    file->setObjectName("File1");
    menuItem(file, "Read1", "&Read");
    menuItem(file, "Write2", "&AsciiWrite");
    menuItem(file, "Write1", "&Write");
    menuItem(file, "Import1", "Import…");      // spectra of other programs and analysers
    menuItem(file, "ExportAs1", "Export as…"); // N42-2012, IAEA SPE, CSV, ResultDataFile XML
    menuItem(file, "Register1", "Register…");  // the recorded measurements
    file->addSeparator()->setObjectName("N1");
    connect(menuItem(file, "Exit1", "&Exit"), &QAction::triggered, this, [this] { Exit1Click(); });

    QMenu* system = bar->addMenu("&System");
    system->setObjectName("System1");
    menuItem(system, "ClockSYNC1", "&ClockSYNC");
    // Items with nothing behind them are shown disabled rather than doing nothing.
    menuItem(system, "DefaultParam1", "&DefaultParam.")->setEnabled(false);
    menuItem(system, "Option1", "&Option")->setEnabled(false);

    QMenu* connectMenu = bar->addMenu("&Connect");
    connectMenu->setObjectName("Connect1");
    // "OpenMCA" on the MCA page, from the menu.
    connect(menuItem(connectMenu, "OpenMca1", "&OpenMca"), &QAction::triggered, this,
            [this] { findChild<QAbstractButton*>("McaOpen")->click(); });
    menuItem(connectMenu, "ScanMca1", "&ScanMca")->setEnabled(false);

    QMenu* calic = bar->addMenu("Calic");
    calic->setObjectName("Calic1");
    menuItem(calic, "DataSmooth1", "Data Smooth");
    menuItem(calic, "PeakFind1", "Peak Find");
    menuItem(calic, "BGSubtruct1", "BGSubtruct");
    menuItem(calic, "DataComp1", "DataComp");
    menuItem(calic, "BqCalic1", "Bq Calic");
    menuItem(calic, "ResultDetails1", "Result details"); // limits, verdict, sample mass
    menuItem(calic, "Interference1", "Interference references…");
    menuItem(calic, "Calibration1", "Calibration…");

    QMenu* help = bar->addMenu("&Help");
    help->setObjectName("Help1");
    connect(menuItem(help, "MessageLog1", "Message log"), &QAction::triggered, this, [this] { showMessageLog(); });
    connect(menuItem(help, "About1", "&About"), &QAction::triggered, this,
            [this] { run([this] { About1Click(s_); }); });
}

void TForm1::addShortcuts()
{
    findChild<QAction*>("Read1")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    findChild<QAction*>("Write1")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    // Start and Stop of the MCA page from the keyboard, with their keys shown
    // where menus show them; each presses its button, only when it can be pressed.
    QMenu* connectMenu = findChild<QMenu*>("Connect1");
    connectMenu->addSeparator();
    const struct {
        const char* name;
        const char* caption;
        Qt::Key key;
        const char* button;
    } items[] = {{"McaStart1", "Start", Qt::Key_F5, "McaStart"}, {"McaStop1", "Stop", Qt::Key_F6, "McaStop"}};
    for (const auto& item : items) {
        QAction* action = menuItem(connectMenu, item.name, item.caption);
        action->setShortcut(QKeySequence(item.key));
        auto* button = findChild<QAbstractButton*>(item.button);
        connect(action, &QAction::triggered, button, &QAbstractButton::click);
        buttonShortcuts_.emplace_back(action, button);
    }
}

void TForm1::showShortcuts()
{
    for (const auto& [action, button] : buttonShortcuts_)
        action->setEnabled(button->isEnabled());
}

void TForm1::bind(QWidget* widget, Control Form::*control)
{
    bindings_.push_back({widget, control});
}

void TForm1::readForm()
{
    // Only what the operator can change flows in: typed texts and selections.
    for (const Binding& b : bindings_) {
        Control& ctl = f_.*(b.control);
        if (auto* edit = qobject_cast<QLineEdit*>(b.widget))
            ctl.text = edit->text().toStdString();
        else if (auto* button = qobject_cast<QAbstractButton*>(b.widget); button && button->isCheckable())
            ctl.checked = button->isChecked();
        else if (auto* box = qobject_cast<QComboBox*>(b.widget)) {
            ctl.itemIndex = box->currentIndex();
            if (box->currentData().isValid())
                ctl.color = box->currentData().toUInt();
        }
    }
}

void TForm1::showForm(Refresh refresh)
{
    for (const Binding& b : bindings_) {
        const Control& ctl = f_.*(b.control);
        const QString text = QString::fromStdString(ctl.text);
        b.widget->setEnabled(ctl.enabled);
        if (auto* edit = qobject_cast<QLineEdit*>(b.widget)) {
            if (edit->text() != text) {
                edit->setText(text);
                edit->setCursorPosition(0); // a message longer than the field shows its beginning
            }
        } else if (auto* label = qobject_cast<QLabel*>(b.widget)) {
            label->setText(text);
        } else if (auto* button = qobject_cast<QAbstractButton*>(b.widget)) {
            button->setText(text);
            if (button->isCheckable())
                button->setChecked(ctl.checked);
        } else if (auto* box = qobject_cast<QComboBox*>(b.widget)) {
            if (box->itemData(0).isValid())
                selectColor(box, ctl.color);
            else
                box->setCurrentIndex(ctl.itemIndex);
        }
    }
    layoutPlotLabels();
    showStatus();
    showScrollPosition();
    if (timer1_ != nullptr && !closing_) {
        timer1_->setInterval(f_.Timer1.interval);
        if (f_.Timer1.enabled && !timer1_->isActive())
            timer1_->start();
        else if (!f_.Timer1.enabled && timer1_->isActive())
            timer1_->stop();
    }
    showCaption();
    showShortcuts();
    // Inside a paint the box is being drawn already; asking again would loop.
    if (paintBox_ != nullptr && refresh == Refresh::all)
        paintBox_->showComposed();
}

void TForm1::showStatus()
{
    if (f_.Edit1.text == shownStatus_)
        return;
    shownStatus_ = f_.Edit1.text;
    // The field shows the start of a long message; the tooltip and the log have all of it.
    const QString text = QString::fromStdString(shownStatus_);
    client_->findChild<QLineEdit*>("Edit1")->setToolTip(text);
    if (statusClick_)
        return; // the date a click shows is no message
    messages_.add(s_.io.clock != nullptr ? s_.io.clock->now() : LocalDateTime{}, shownStatus_);
    if (messageLogWindow_ != nullptr)
        messageLogWindow_->refresh();
}

void TForm1::showMessageLog()
{
    if (messageLogWindow_ == nullptr)
        messageLogWindow_ = new MessageLogWindow(messages_, this);
    messageLogWindow_->refresh();
    messageLogWindow_->show();
    messageLogWindow_->raise();
}

void TForm1::showScrollPosition()
{
    // The thumb stands where the window lies in the spectrum and is as wide as it.
    auto* bar = client_->findChild<QScrollBar*>("ScrollBar1");
    if (bar == nullptr)
        return;
    const int channels = std::max(s_.ChannelCount, 1);
    const int width = std::clamp(s_.DisplayWindow.last - s_.DisplayWindow.first + 1, 1, channels);
    const QSignalBlocker quiet(bar);
    bar->setRange(0, channels - width);
    bar->setPageStep(width);
    bar->setSingleStep(kScrollArrowStep);
    bar->setValue(std::clamp(s_.DisplayWindow.first, 0, channels - width));
}

QString TForm1::readoutToolTip(const QPoint& at) const
{
    // Name and comment at the plot's top left may be cut with "…": whole here.
    const QRect readout(kPlotLeft + kReadoutNameX, 0, kReadoutWidth, kReadoutHeight);
    if (!readout.contains(at))
        return {};
    const std::string comment = headerText(s_.WorkingHeader.comment);
    const std::string name = s_.Acquiring == 1 ? std::string("* ACQ *") : s_.DataFileName;
    return QString::fromStdString(comment.empty() ? name : name + "\n" + comment);
}

void TForm1::showCaption()
{
    // Whoever watches the window can tell a demonstration from a measurement.
    const QString caption = QString::fromStdString(MainCaption(s_));
    if (windowTitle() != caption)
        setWindowTitle(caption);
}

void TForm1::run(const std::function<void()>& handler, Refresh refresh)
{
    // A handler that opens a modal dialog keeps the loop running, so ticks and
    // paints run inside it. Their Form is the outer handler's, which the widgets
    // do not show yet: reading them back would undo what it has set.
    if (runDepth_ == 0)
        readForm();
    ++runDepth_;
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{runDepth_};
    try {
        handler();
    } catch (const std::exception& e) { // ConversionError among them
        showError_(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        showError_(QString());
    }
    if (runDepth_ == 1 && afterHandler_)
        afterHandler_();
    showForm(refresh);
}

void TForm1::layoutPlotLabels()
{
    int right = 0;
    for (const auto& l : kPlotLabels) {
        auto* label = client_->findChild<QLabel*>(l.name, Qt::FindDirectChildrenOnly);
        if (label == nullptr)
            continue;
        label->adjustSize();
        label->move(std::max(l.x, right + kPlotLabelGap), label->y());
        right = label->geometry().right();
    }
}

void TForm1::scrolled(ScrollCode code)
{
    auto* bar = client_->findChild<QScrollBar*>("ScrollBar1");
    if (!scroll_ || bar == nullptr)
        return;
    run([this, bar, code] {
        // A dragged thumb has its new place already; the other actions start from the value.
        int position = code == ScrollCode::scTrack ? bar->sliderPosition() : bar->value();
        scroll_(code, position);
        bar->setValue(position); // held to the bar's range as the forms' bars do
    });
}

void TForm1::mousePressEvent(QMouseEvent* event)
{
    // Only the window's own free area: presses on labels and pages that pass
    // them on are not presses on the window.
    const QPoint p = client_->mapFrom(this, event->position().toPoint());
    QWidget* under = childAt(event->position().toPoint());
    if (under == nullptr || under == client_)
        emit formMouseDown(static_cast<int>(event->button()), p.x(), p.y());
    QMainWindow::mousePressEvent(event);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched->objectName() == "Edit1" && event->type() == QEvent::MouseButtonPress) {
        statusClick_ = true;
        run([this] { Edit1Click(s_, f_); });
        statusClick_ = false;
    }
    if (watched == paintBox_ && event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = readoutToolTip(help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, paintBox_);
        return true;
    }
    // Each press on the scroll bar ends with an end-of-scroll event.
    if (watched->objectName() == "ScrollBar1" && event->type() == QEvent::MouseButtonRelease)
        scrolled(ScrollCode::scEndScroll);
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::Exit1Click()
{
    // The close event asks first and stops the ticks once the close is certain.
    close();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (!mayClose()) {
        event->ignore();
        return;
    }
    // Stop ticking before anything goes away: no tick may draw after this.
    closing_ = true;
    timer1_->stop();
    QMainWindow::closeEvent(event);
}

bool TForm1::mayClose()
{
    if (closing_ || !closeQuery_)
        return true;
    // Asked once at a time: a second close while the question is open waits for its answer.
    if (asking_)
        return false;
    asking_ = true;
    bool allowed = false; // a handler that threw keeps the window and its counts
    run([this, &allowed] { allowed = closeQuery_(); });
    asking_ = false;
    return allowed;
}

void TForm1::onClick(const char* name, std::function<void()> handler)
{
    auto call = [this, h = std::move(handler)] { run(h); };
    if (auto* button = findChild<QAbstractButton*>(name))
        connect(button, &QAbstractButton::clicked, this, call);
    else if (auto* action = findChild<QAction*>(name))
        connect(action, &QAction::triggered, this, call);
    else
        qFatal("no control named %s", name);
}

void TForm1::onChange(const char* name, std::function<void()> handler)
{
    auto call = [this, h = std::move(handler)] { run(h); };
    if (auto* edit = findChild<QLineEdit*>(name))
        connect(edit, &QLineEdit::textEdited, this, call);
    else if (auto* box = findChild<QComboBox*>(name))
        connect(box, &QComboBox::activated, this, call);
    else
        qFatal("no edit or combo box named %s", name);
}

void TForm1::onScroll(std::function<void(ScrollCode, int&)> handler)
{
    scroll_ = std::move(handler);
}

QImage TForm1::grabClient()
{
    return grab().toImage();
}

} // namespace detkit
