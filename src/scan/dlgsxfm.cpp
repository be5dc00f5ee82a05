// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/dlgsxfm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>

#include "platform/convert.h"
#include "state/dialogs.h"
#include "state/shared_state.h"

namespace detkit {

namespace {

template <class W> W* make(QWidget* parent, const char* name, const QRect& geometry)
{
    // The parent owns the widget and deletes it with the dialog.
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(geometry);
    return w;
}

template <class W> W* make(QWidget* parent, const char* name, const QRect& geometry, const char* text)
{
    auto* w = make<W>(parent, name, geometry);
    w->setText(QString::fromLatin1(text));
    return w;
}

QLabel* label(QWidget* parent, const char* text, int x, int y)
{
    // adjustSize sizes the label to its text, so no width is given.
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    l->move(x, y);
    l->adjustSize();
    return l;
}

QGroupBox* group(QWidget* parent, const char* name, const char* caption, const QRect& geometry)
{
    auto* g = make<QGroupBox>(parent, name, geometry);
    g->setTitle(QString::fromLatin1(caption));
    return g;
}

// A control with no role in this program: shown, but not for operating.
template <class W> W* inert(W* w)
{
    // A disabled widget is drawn greyed and takes no input. The same pointer is returned so calls
    // can be chained.
    w->setEnabled(false);
    return w;
}

// The mapping group, shown as on the form; only "Save Spectrum Data" does
// anything. Gives that box, and the file name field in `edit3`.
QCheckBox* buildMapping(QWidget* parent, QLineEdit*& edit3)
{
    QGroupBox* mapping = group(parent, "XrayMapPara", "Elements Mapping", QRect(8, 122, 356, 124));
    auto* saveRaw = make<QCheckBox>(mapping, "SaveRawData", QRect(10, 20, 150, 20), "Save Spectrum Data");
    // The operator cannot type here. Only SaveRawDataClick fills it.
    edit3 = inert(make<QLineEdit>(mapping, "Edit3", QRect(164, 19, 182, 22), "File Name"));
    // This box is left enabled, but no pointer to it is kept.
    make<QCheckBox>(mapping, "ElementMapON", QRect(10, 46, 150, 20), "X-ray Mapping ON");
    label(mapping, "X :", 164, 49);
    inert(make<QLineEdit>(mapping, "XMapSize", QRect(182, 45, 44, 22), "100"));
    label(mapping, "Y :", 234, 49);
    inert(make<QLineEdit>(mapping, "YMapSize", QRect(252, 45, 44, 22), "100"));
    label(mapping, "Pixs", 302, 49);
    for (int i = 0; i < 8; ++i) {
        const QByteArray name = "MapROI" + QByteArray::number(i + 1);
        const QByteArray caption = "ROI #" + QByteArray::number(i + 1);
        // Two rows of four: i = 5 gives x 10 + 86 = 96 and y 74 + 24 = 98.
        const QRect at(10 + (i % 4) * 86, 74 + (i / 4) * 24, 80, 20);
        inert(make<QCheckBox>(mapping, name.constData(), at, caption.constData()));
    }

    // Returned so the constructor can connect its clicks.
    return saveRaw;
}

} // namespace

TSXFMSetUp::TSXFMSetUp(ScanSettings& settings, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), settings_(settings), dialogs_(dialogs)
{
    setObjectName(QStringLiteral("SXFMSetUp"));
    setWindowTitle(QStringLiteral("VIRE SetUp"));
    setFixedSize(372, 317);

    // Sized for the window font and the wider default font alike.
    QGroupBox* mem = group(this, "McaMemSize", "MCA Memory Size", QRect(8, 4, 144, 114));
    // The channel count is each button's id, so checkedId gives the channels directly.
    McaMemSize_ = new QButtonGroup(this);
    const struct {
        const char* name;
        const char* caption;
        int channels;
    } radios[] = {{"MemSize512", " 512ch x 2 Bank", 512},
                  {"MemSize1024", "1024ch x 2 Bank", 1024},
                  {"MemSize2048", "2048ch x 2 Bank", 2048}};
    int y = 24;
    for (const auto& r : radios) {
        // Buttons stand 28 apart, at y 24, 52 and 80.
        McaMemSize_->addButton(make<QRadioButton>(mem, r.name, QRect(8, y, 130, 22), r.caption), r.channels);
        y += 28;
    }

    QGroupBox* timers = group(this, "McaTimers", "PreSet Time", QRect(158, 4, 206, 114));
    label(timers, "PreSet Time", 8, 18);
    VIREPreSetTime_ = make<QLineEdit>(timers, "VIREPreSetTime", QRect(8, 33, 60, 20), "10");
    VIREPreSetTime_->setMaxLength(8);
    label(timers, "[ x 100msec]", 74, 36);
    label(timers, "ReFlesh Timer", 8, 56);
    DispRefTimer_ = make<QLineEdit>(timers, "DispRefTimer", QRect(8, 71, 60, 20), "100");
    label(timers, "[ Unit : msec]", 74, 74);
    inert(make<QCheckBox>(timers, "ScanSkipOption", QRect(8, 92, 192, 20), "Skip Blank[ Ref.ROI # 0 ]"));

    QCheckBox* saveRaw = buildMapping(this, Edit3_);

    auto* panel = make<QFrame>(this, "DlgPanel", QRect(8, 252, 356, 58));
    panel->setFrameShape(QFrame::StyledPanel);
    auto* ok = make<QPushButton>(panel, "OkButton", QRect(180, 15, 80, 28), "OK");
    ok->setDefault(true);
    auto* cancel = make<QPushButton>(panel, "CancelButton", QRect(268, 15, 80, 28), "Cancel");
    // OK runs the handler rather than accept, so the dialog closes only after a successful store.
    connect(ok, &QPushButton::clicked, this, &TSXFMSetUp::OkButtonClick);
    // Cancel, Escape and the close box all reject: ScanSettings stays as it was.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A click that unchecks the box asks for a file as well.
    connect(saveRaw, &QCheckBox::clicked, this, &TSXFMSetUp::SaveRawDataClick);

    // FormCreate. Loaded from a copy: the cut to 2048 reaches the settings only with OK.
    ScanSettings shown = settings_;
    const ScanSetUpFields f = LoadScanSetUp(shown);
    // Selects the button whose id equals the loaded channel count.
    McaMemSize_->button(f.channels)->setChecked(true);
    VIREPreSetTime_->setText(QString::fromLatin1(f.VIREPreSetTime.c_str()));
    DispRefTimer_->setText(QString::fromLatin1(f.DispRefTimer.c_str()));
}

ScanSetUpFields TSXFMSetUp::fields() const
{
    ScanSetUpFields f;
    // checkedId is -1 when no button is checked, which is sent as 0.
    f.channels = McaMemSize_->checkedId() > 0 ? McaMemSize_->checkedId() : 0;
    f.VIREPreSetTime = VIREPreSetTime_->text().toStdString();
    f.DispRefTimer = DispRefTimer_->text().toStdString();
    return f;
}

void TSXFMSetUp::SaveRawDataClick()
{
    // A cancelled picker leaves the field as it was.
    if (const std::optional<std::string> path = dialogs_.openFileName(FileDialogOptions{}))
        Edit3_->setText(QString::fromStdString(*path));
}

void TSXFMSetUp::OkButtonClick()
{
    try {
        // StoreScanSetUp converts the text fields and may throw ConversionError.
        StoreScanSetUp(fields(), settings_);
    } catch (const ConversionError& e) {
        // Nothing was stored; the operator corrects the field or cancels.
        QMessageBox::warning(this, windowTitle(), QString::fromStdString(e.what()));
        return;
    }
    accept();
}

bool RunScanSetUpDialog(ScanSettings& settings, Dialogs& dialogs, QWidget* parent)
{
    TSXFMSetUp dialog(settings, dialogs, parent);
    // The dialog lives on the stack for one modal run.
    return dialog.exec() == QDialog::Accepted;
}

} // namespace detkit
