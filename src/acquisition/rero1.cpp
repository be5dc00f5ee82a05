// SPDX-License-Identifier: GPL-3.0-or-later
#include "acquisition/rero1.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>

#include "platform/convert.h"
#include "state/shared_state.h"

namespace detkit {

namespace {

QString latin1(const std::string& s)
{
    // Text passes as Latin-1 both ways, one byte per character, so the field's maxLength and the
    // stored byte count measure the same units.
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

std::string bytes(const QString& s)
{
    return s.toLatin1().toStdString();
}

QLabel* label(QWidget* parent, const char* text, int x, int y)
{
    // A label gets only a position; adjustSize fits its box to the text.
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    l->move(x, y);
    l->adjustSize();
    return l;
}

QLineEdit* edit(QWidget* parent, const char* name, const char* text, QRect geometry)
{
    auto* e = new QLineEdit(QString::fromLatin1(text), parent);
    // The object name lets each field be found by name among the dialog's children.
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(geometry);
    return e;
}

// The memory sizes, one radio button each, the group's ids their channel counts.
QButtonGroup* memoryChoice(QDialog* dialog)
{
    auto* frame = new QGroupBox(QStringLiteral("McaMemory"), dialog);
    frame->setObjectName(QStringLiteral("McaMemory"));
    frame->setGeometry(8, 4, 96, 168);
    auto* group = new QButtonGroup(dialog);
    const struct {
        const char* name;
        const char* caption;
        int channels;
    } radios[] = {{"m256ch", "256  ch", 256},
                  {"m512ch", "512  ch", 512},
                  {"m1024ch", "1024 ch", 1024},
                  {"m2048ch", "2048 ch", 2048},
                  {"m4096ch", "4096 ch", 4096}};
    int y = 24;
    for (const auto& r : radios) {
        auto* b = new QRadioButton(QString::fromLatin1(r.caption), frame);
        b->setObjectName(QString::fromLatin1(r.name));
        b->setGeometry(10, y, 80, 24);
        // Using the channel count as the id lets fields() read the choice straight from checkedId,
        // and lets the constructor check a radio with button(channels), with no lookup table.
        group->addButton(b, r.channels);
        y += 28;
    }
    return group;
}

} // namespace

TXMCA1SetUp::TXMCA1SetUp(McaSettings& settings, QWidget* parent) : QDialog(parent), settings_(settings)
{
    setObjectName(QStringLiteral("XMCA1SetUp"));
    setWindowTitle(QStringLiteral("RERO1 SetUp"));
    // Every widget is placed by absolute geometry in a fixed-size dialog, so moving one means
    // adjusting its neighbours by hand.
    setFixedSize(396, 179);

    McaMemory_ = memoryChoice(this);

    QFont big = font();
    big.setPixelSize(15);
    label(this, "Preset Time", 112, 13);
    PresetRT_ = edit(this, "PresetRT", "1000.0", QRect(246, 8, 86, 26));
    PresetRT_->setFont(big);
    label(this, "sec", 338, 13);
    label(this, "Dead Time per Event", 112, 45);
    DeadTime_ = edit(this, "DeadTime", "1.2", QRect(246, 40, 86, 26));
    DeadTime_->setFont(big);
    label(this, "usec", 338, 45);

    label(this, "McaData ", 112, 72);
    label(this, "Comment", 112, 86);
    SpcLabel1_ = edit(this, "SpcLabel1", "", QRect(176, 76, 212, 22));
    label(this, "Sample", 112, 104);
    label(this, "ID. Code", 112, 118);
    SpcLabel2_ = edit(this, "SpcLabel2", "", QRect(176, 108, 212, 22));
    // The header keeps 31 characters of each; the field shows where that ends.
    SpcLabel1_->setMaxLength(static_cast<int>(McaSettings::kTextMax));
    SpcLabel2_->setMaxLength(static_cast<int>(McaSettings::kTextMax));

    label(this, "SPC_LLD", 112, 146);
    SPCLLD_ = edit(this, "SPCLLD", "100", QRect(176, 142, 56, 22));

    auto* ok = new QPushButton(QStringLiteral("Ok"), this);
    ok->setObjectName(QStringLiteral("OkButton"));
    ok->setGeometry(250, 140, 64, 28);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("CancelButton"));
    cancel->setGeometry(324, 140, 64, 28);
    // Only this slot can accept the dialog, and it does so only after the fields were stored.
    connect(ok, &QPushButton::clicked, this, &TXMCA1SetUp::OkButtonClick);
    // Cancel, Escape and the close box all reject: the operator's edits are dropped.
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Loaded from a copy: the range fixes of loading reach the settings only with OK.
    McaSettings shown = settings_;
    const McaSetUpFields f = LoadMcaSetUp(shown);
    // button() looks up the radio whose id equals the loaded channel count, so that count must be
    // one of the five sizes.
    McaMemory_->button(f.channels)->setChecked(true);
    PresetRT_->setText(latin1(f.PresetRT));
    DeadTime_->setText(latin1(f.DeadTime));
    SPCLLD_->setText(latin1(f.SPCLLD));
    SpcLabel1_->setText(latin1(f.SpcLabel1));
    SpcLabel2_->setText(latin1(f.SpcLabel2));
    // Focus starts on the 2048 button whatever size is checked.
    McaMemory_->button(2048)->setFocus();
}

McaSetUpFields TXMCA1SetUp::fields() const
{
    McaSetUpFields f;
    // checkedId is -1 when no radio is checked; that is passed on as 0 channels.
    f.channels = McaMemory_->checkedId() > 0 ? McaMemory_->checkedId() : 0;
    f.PresetRT = bytes(PresetRT_->text());
    f.DeadTime = bytes(DeadTime_->text());
    f.SPCLLD = bytes(SPCLLD_->text());
    f.SpcLabel1 = bytes(SpcLabel1_->text());
    f.SpcLabel2 = bytes(SpcLabel2_->text());
    return f;
}

void TXMCA1SetUp::OkButtonClick()
{
    try {
        // accept() is reached only when StoreMcaSetUp returned without throwing.
        StoreMcaSetUp(fields(), settings_);
    } catch (const ConversionError& e) {
        // Nothing was stored; the operator corrects the field or cancels.
        QMessageBox::warning(this, windowTitle(), QString::fromLatin1(e.what()));
        return;
    }
    accept();
}

bool RunMcaSetUpDialog(McaSettings& settings, QWidget* parent)
{
    // The dialog lives on the stack for one modal exec. Only OkButtonClick's accept() yields
    // Accepted; Cancel, Escape and the close box give Rejected.
    TXMCA1SetUp dialog(settings, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace detkit
