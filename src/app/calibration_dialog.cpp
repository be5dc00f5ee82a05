// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/calibration_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

#include "analysis/activity_evaluation.h"
#include "analysis/reference_store.h"
#include "app/reference_dialog_parts.h"
#include "platform/convert.h"
#include "platform/format.h"

namespace detkit {

namespace {

// One key, read by calibrationAgeFrom and written whenever the spin box changes.
constexpr const char* kAgeKey = "Calibration/maxAgeDays";
// Index w of each coefficient set, in this order; used for row labels and for the warning text in
// show.
constexpr const char* kWindowNames[3] = {"K-40", "Cs-All", "Cs-134"};
// A measured coefficient this far from the factory's is worth a second look.
constexpr double kFarFromFactory = 0.2;

std::string text(const QLineEdit* e)
{
    // A null edit reads as empty; the KCl row's u_rel and date edits stay null, as rows_ is
    // value-initialized.
    return e ? e->text().trimmed().toStdString() : std::string();
}

// The coefficients of both sets, one row a window, with their origin and
// their ratio to the factory's.
QTableWidget* coefficientTable(QWidget* parent)
{
    // Six rows: the three windows of set 0, then those of set 1, matching row = set x 3 + w in
    // show.
    auto* table = new QTableWidget(6, 3, parent);
    table->setObjectName("Coefficients");
    table->setHorizontalHeaderLabels({"Bq per count/s ± u", "Origin", "Ratio to factory"});
    QStringList rowLabels;
    for (const char* set : {"", " (set 1)"})
        for (const char* w : kWindowNames)
            rowLabels << QString(w) + set;
    table->setVerticalHeaderLabels(rowLabels);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Tall enough for the header and all six rows without scrolling.
    table->setMinimumHeight(table->horizontalHeader()->sizeHint().height() + 6 * table->rowHeight(0) + 4);
    return table;
}

} // namespace

int calibrationAgeFrom(const QSettings& settings)
{
    bool ok = false;
    const int days = settings.value(kAgeKey).toInt(&ok);
    // A missing, non-numeric or negative setting falls back to 365 days.
    return ok && days >= 0 ? days : 365;
}

std::string useStoredCalibration(SharedState& s, const std::string& folder, int maxAgeDays)
{
    // Cleared first, so a container without a stored file, or with a refused one, leaves the
    // factory coefficients in use.
    s.Calibration = {};
    const CalibrationOutcome stored = storedContainerCalibration(folder, s.SampleContainer);
    if (!stored.calibration)
        return stored.reason;
    s.Calibration = calibrationInUse(*stored.calibration, referenceSetPath(folder, s.SampleContainer));
    // The age limit is set after calibrationInUse builds the entry.
    s.Calibration.maxAgeDays = maxAgeDays;
    return {};
}

CalibrationDialog::CalibrationDialog(QWidget* parent, Dialogs& dialogs, std::string folder,
                                     std::string interferenceFolder, QSettings& settings)
    : QDialog(parent), dialogs_(dialogs), folder_(std::move(folder)),
      interferenceFolder_(std::move(interferenceFolder)), settings_(settings)
{
    setObjectName("Calibration");
    setWindowTitle("Calibration");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    addContainerRows(form);
    addReferenceGrid(layout);

    // Widgets are added in order from top to bottom: containers, references, Compute, table,
    // message, store options, then Store.
    addComputeButton(this, layout, [this] { computeClicked(); });

    table_ = coefficientTable(this);
    layout->addWidget(table_);
    message_ = messageLine(this, layout);
    addStoreOptions(layout);
    addStoreAndClose(this, layout, [this] { storeClicked(); });
}

void CalibrationDialog::addContainerRows(QFormLayout* form)
{
    container_ = containerBox(this, "The container the references and the samples are counted in");
    for (const std::string& name : storedCalibratedContainers(folder_))
        container_->addItem(QString::fromStdString(name));
    // The stored names fill the list, but the box starts empty so no container is chosen for the
    // operator.
    container_->setCurrentText({});
    // A stored container shows its calibration as it is kept.
    connect(container_, &QComboBox::activated, this, [this] {
        const CalibrationOutcome stored =
            storedContainerCalibration(folder_, container_->currentText().trimmed().toStdString());
        if (stored.calibration) {
            show(*stored.calibration);
            say(message_,
                "The stored calibration of this container, measured " +
                    QString::fromStdString(calibrationDate(*stored.calibration)) + ".",
                false);
        } else if (!stored.reason.empty()) {
            say(message_, QString::fromStdString(stored.reason), true);
        }
    });
    form->addRow("Container:", container_);
    background_ = fileEdit("BackgroundFile");
    auto* bgRow = new QHBoxLayout;
    bgRow->addWidget(background_);
    bgRow->addWidget(browseButton(this, dialogs_, background_));
    form->addRow("Background (same container):", bgRow);
}

// One row a reference: its spectrum, its activity (for KCl its mass) and,
// for a source, the certificate's u_rel and date.
void CalibrationDialog::addReferenceGrid(QVBoxLayout* layout)
{
    auto* grid = new QGridLayout;
    const char* headings[] = {"Reference", "Spectrum", "", "Activity (Bq) / mass (kg)", "u_rel", "Reference date"};
    for (int c = 0; c < 6; ++c)
        grid->addWidget(new QLabel(headings[c], this), 0, c);
    layout->addLayout(grid);
    const char* labels[3] = {"Cs-137 source", "KCl", "Cs-134 source"};
    const char* names[3] = {"Cs137", "Kcl", "Cs134"};
    for (int r = 0; r < 3; ++r) {
        // Row r matches the kinds in computeClicked: 0 Cs-137, 1 KCl, 2 Cs-134.
        ReferenceRow& row = rows_[static_cast<std::size_t>(r)];
        row.file = fileEdit((std::string(names[r]) + "File").c_str());
        row.bq = new QLineEdit(this);
        // The object names come out as "Cs137Bq", "KclMass" and "Cs134Bq".
        row.bq->setObjectName(QString(names[r]) + (r == 1 ? "Mass" : "Bq"));
        QPushButton* browse = browseButton(this, dialogs_, row.file);
        grid->addWidget(new QLabel(labels[r], this), r + 1, 0);
        grid->addWidget(row.file, r + 1, 1);
        grid->addWidget(browse, r + 1, 2);
        grid->addWidget(row.bq, r + 1, 3);
        // Only the sources get u_rel and date edits; the KCl row has a fixed label spanning both
        // columns instead.
        if (r != 1) {
            row.uRel = new QLineEdit(this);
            row.uRel->setObjectName(QString(names[r]) + "URel");
            row.uRel->setPlaceholderText("0.03");
            row.date = new QLineEdit(this);
            row.date->setObjectName(QString(names[r]) + "Date");
            row.date->setPlaceholderText("YYYY-MM-DD");
            grid->addWidget(row.uRel, r + 1, 4);
            grid->addWidget(row.date, r + 1, 5);
        } else {
            grid->addWidget(new QLabel("16.6 Bq/g, 0.9 %", this), r + 1, 4, 1, 2);
        }
    }
}

// What goes with a stored calibration: the interference set from its KCl
// count, and the age beyond which it warns.
void CalibrationDialog::addStoreOptions(QVBoxLayout* layout)
{
    alsoInterference_ = new QCheckBox("Store the KCl measurement as the container's interference reference too", this);
    alsoInterference_->setObjectName("AlsoInterference");
    alsoInterference_->setChecked(true);
    layout->addWidget(alsoInterference_);

    auto* ageRow = new QFormLayout;
    maxAge_ = new QSpinBox(this);
    maxAge_->setObjectName("MaxCalibrationAgeDays");
    maxAge_->setRange(0, 36500);
    maxAge_->setSuffix(" days");
    maxAge_->setValue(calibrationAgeFrom(settings_));
    // Each change is written to the settings at once, with no Store needed.
    connect(maxAge_, &QSpinBox::valueChanged, this, [this](int days) { settings_.setValue(kAgeKey, days); });
    ageRow->addRow("Warn when the calibration is older than the sample by more than:", maxAge_);
    layout->addLayout(ageRow);
}

QLineEdit* CalibrationDialog::fileEdit(const char* name)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setMinimumWidth(260);
    return edit;
}

void CalibrationDialog::computeClicked()
{
    // The previous result is dropped first, so a failed Compute leaves nothing for Store to keep.
    shown_.reset();
    table_->clearContents();
    const std::string container = container_->currentText().trimmed().toStdString();
    if (container.empty() || text(background_).empty()) {
        say(message_, "Name the container and choose its background first.", true);
        return;
    }
    std::vector<CalibrationFile> refs;
    const CalibrationKind kinds[3] = {CalibrationKind::cs137, CalibrationKind::kcl, CalibrationKind::cs134};
    for (std::size_t r = 0; r < 3; ++r) {
        const ReferenceRow& row = rows_[r];
        // Rows without a spectrum are skipped; the analysis decides whether the remaining
        // references suffice.
        if (text(row.file).empty())
            continue;
        CalibrationFile f;
        f.kind = kinds[r];
        f.path = text(row.file);
        try {
            (r == 1 ? f.massKg : f.bq) = StrToFloat(text(row.bq));
            if (r != 1)
                f.uRel = StrToFloat(text(row.uRel));
        } catch (const ConversionError&) {
            say(message_,
                r == 1 ? "Type the KCl mass in kg." : "Type the activity in Bq and its relative uncertainty (0.03).",
                true);
            return;
        }
        if (r != 1)
            f.date = text(row.date);
        refs.push_back(f);
    }
    // Today's date in ISO form goes to the analysis with the files and the container name.
    const CalibrationOutcome made = makeContainerCalibrationFromFiles(
        text(background_), refs, container, QDate::currentDate().toString(Qt::ISODate).toStdString());
    if (!made.calibration) {
        say(message_, sentence(made.reason), true);
        return;
    }
    show(*made.calibration);
}

void CalibrationDialog::show(const ContainerCalibration& c)
{
    shown_ = c;
    std::string far;
    for (std::size_t set = 0; set < 2; ++set)
        for (std::size_t w = 0; w < 3; ++w) {
            const CalibratedCoefficient& k = c.sets[set][w];
            // Example: a coefficient of 1.1 against a factory value of 1.0 shows 1.100.
            const double ratio = k.k / ActivityCoefficients[set][w];
            const int row = static_cast<int>(set * 3 + w);
            table_->setItem(row, 0,
                            new QTableWidgetItem(QString::fromStdString(Format("%.5g ± %.3g", k.k, k.k * k.uRel))));
            table_->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(k.origin)));
            table_->setItem(row, 2, new QTableWidgetItem(QString::fromStdString(Format("%.3f", ratio))));
            // Only measured coefficients of set 0 can warn; the warning does not block Store.
            if (set == 0 && k.origin == kOriginMeasured && std::abs(ratio - 1) > kFarFromFactory)
                far += Format(" %s is %.2f times the factory's.", kWindowNames[w], ratio);
        }
    say(message_,
        QString::fromStdString(
            "Computed, not stored yet." +
            (far.empty() ? std::string()
                         : " Warning:" + far + " For the standard beaker, check the reference's figures and spectra.")),
        !far.empty());
}

void CalibrationDialog::storeClicked()
{
    const std::string container = container_->currentText().trimmed().toStdString();
    if (!shown_) {
        say(message_, "Compute the calibration first.", true);
        return;
    }
    // The computed calibration holds the container it was made for; storing it under an edited
    // name is refused.
    if (container != shown_->container) {
        say(message_, "The container's name changed since Compute: compute again.", true);
        return;
    }
    // The folder is created if missing; a failure to write is reported by
    // writeContainerCalibration below.
    QDir().mkpath(QString::fromStdString(folder_));
    // An empty return means the file was written.
    if (const std::string refused = writeContainerCalibration(referenceSetPath(folder_, container), *shown_);
        !refused.empty()) {
        say(message_, QString::fromStdString(refused), true);
        return;
    }
    std::string stored = "Stored as the calibration of \"" + container + "\".";
    // The interference set is made from the KCl spectrum and the same background, only when a KCl
    // file was given; its failure does not undo the stored calibration, and the message reports
    // both.
    if (alsoInterference_->isChecked() && !text(rows_[1].file).empty()) {
        const ReferenceOutcome ref =
            makeInterferenceReferenceFromFiles(text(rows_[1].file), text(background_), "", container);
        const std::string refused =
            ref.reference ? storeInterferenceReference(interferenceFolder_, container, *ref.reference) : ref.reason;
        stored += refused.empty() ? " The KCl measurement is its interference reference too."
                                  : " Not stored as its interference reference: " + refused + ".";
    }
    say(message_, QString::fromStdString(stored), false);
}

} // namespace detkit
