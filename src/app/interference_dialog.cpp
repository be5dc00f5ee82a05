// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/interference_dialog.h"

#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/qt_dialogs.h"
#include "app/reference_dialog_parts.h"
#include "platform/format.h"

namespace detkit {

namespace {

QString ratioText(const SpillRatio& r)
{
    return QString::fromStdString(Format("%.4f ± %.4f", r.k, r.u));
}

// The interferers in the table's rows and columns.
constexpr const char* kInterferers[3] = {kK40Interferer, kUSeriesInterferer, kThSeriesInterferer};

// One row per reference: its window, its ratios into the caesium windows
// and into the other references' windows.
QTableWidget* ratiosTable(QWidget* parent)
{
    // Rows follow kInterferers' order, and so do columns 3 to 5, so the cell (row, 3 + row) is an
    // interferer into its own window.
    auto* table = new QTableWidget(3, 6, parent);
    table->setObjectName("Ratios");
    table->setHorizontalHeaderLabels(
        {"Window (channels)", "k into Cs-All", "k into Cs-134", "into K-40", "into U-series", "into Th-series"});
    table->setVerticalHeaderLabels({kK40Interferer, kUSeriesInterferer, kThSeriesInterferer});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    // Sized to the header plus exactly three rows, with 4 pixels for the frame, so the table
    // neither scrolls nor takes spare height.
    table->setFixedHeight(table->horizontalHeader()->sizeHint().height() + 3 * table->rowHeight(0) + 4);
    return table;
}

} // namespace

std::string interferenceFolder()
{
    return folderBesideSettings(QSettings(kSettingsOrganization, kSettingsApplication), "interference");
}

InterferenceDialog::InterferenceDialog(QWidget* parent, Dialogs& dialogs, std::string folder, QSettings& settings)
    : QDialog(parent), dialogs_(dialogs), folder_(std::move(folder)), settings_(settings)
{
    setObjectName("InterferenceReferences");
    setWindowTitle("Interference references");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);

    container_ = containerBox(this, "The container/geometry the references and the samples are counted in");
    form->addRow("Container/geometry:", container_);
    // activated fires only on the operator's choice, not on setCurrentText from the code, so
    // refilling the list in listStored does not reload a set.
    connect(container_, &QComboBox::activated, this, [this] { containerChosen(); });

    // Each file row is an edit with a browse button beside it. The lambda captures form by
    // reference, which is fine because it runs only in the constructor.
    const auto fileRow = [&](const char* name, const char* label) {
        auto* row = new QHBoxLayout;
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setMinimumWidth(320);
        row->addWidget(edit);
        row->addWidget(browseButton(this, dialogs_, edit));
        form->addRow(label, row);
        return edit;
    };
    reference_ = fileRow("ReferenceFile", "K-40 reference (KCl):");
    uSeries_ = fileRow("USeriesFile", "U-series reference (optional):");
    thSeries_ = fileRow("ThSeriesFile", "Th-series reference (optional):");
    background_ = fileRow("BackgroundFile", "Background:");

    addComputeButton(this, layout, [this] { computeClicked(); });

    ratios_ = ratiosTable(this);
    layout->addWidget(ratios_);
    date_ = new QLabel(this);
    date_->setObjectName("ReferenceDate");
    layout->addWidget(date_);
    message_ = messageLine(this, layout);
    addQualityChecks(layout);
    addStoreAndClose(this, layout, [this] { storeClicked(); });

    // At construction nothing has been typed, so after listStored the current item is the first
    // stored name. If there is one, its set is shown straight away.
    listStored();
    if (container_->count() > 0)
        containerChosen();
}

// Quality checks of every analysis, kept with the settings: the background's
// age, and the release the caesium comes from (a Cs-134 above what decay
// since then allows is interference or drift, not caesium).
void InterferenceDialog::addQualityChecks(QVBoxLayout* layout)
{
    auto* ageRow = new QFormLayout;
    backgroundAge_ = new QSpinBox(this);
    backgroundAge_->setObjectName("BackgroundAgeDays");
    backgroundAge_->setRange(0, 3650);
    backgroundAge_->setSuffix(" days");
    // Each change is written back at once. The whole QualitySettings is read first so that the
    // release fields stored beside it are kept.
    backgroundAge_->setValue(qualitySettingsFrom(settings_).maxBackgroundAgeDays);
    connect(backgroundAge_, &QSpinBox::valueChanged, this, [this](int days) {
        QualitySettings q = qualitySettingsFrom(settings_);
        q.maxBackgroundAgeDays = days;
        storeQualitySettings(settings_, q);
    });
    ageRow->addRow("Warn when the background is older than the sample by more than:", backgroundAge_);
    const QualitySettings quality = qualitySettingsFrom(settings_);
    releaseDate_ = new QLineEdit(QString::fromStdString(quality.releaseDate), this);
    releaseDate_->setObjectName("ReleaseDate");
    releaseDate_->setToolTip("YYYY-MM-DD");
    releaseRatio_ = new QLineEdit(QString::number(quality.releaseRatio), this);
    releaseRatio_->setObjectName("ReleaseRatio");
    // Both edits go through storeRelease, so each edit is checked together with the other's
    // current text and the pair is stored only together.
    connect(releaseDate_, &QLineEdit::editingFinished, this, [this] { storeRelease(); });
    connect(releaseRatio_, &QLineEdit::editingFinished, this, [this] { storeRelease(); });
    ageRow->addRow("Release date (Cs-134 plausibility):", releaseDate_);
    ageRow->addRow("Cs-134/Cs-137 activity ratio at release:", releaseRatio_);
    layout->addLayout(ageRow);
}

void InterferenceDialog::storeRelease()
{
    QualitySettings q = qualitySettingsFrom(settings_);
    bool ok = false;
    const double ratio = releaseRatio_->text().trimmed().toDouble(&ok);
    const std::string date = releaseDate_->text().trimmed().toStdString();
    // Nothing is stored on a bad pair. The settings keep their last values, which the message
    // quotes, while the edits keep the typed text.
    if (!ok || !validRelease(date, ratio)) {
        say(message_,
            "The release needs a date YYYY-MM-DD and a Cs-134/Cs-137 ratio above 0; kept " +
                QString::fromStdString(q.releaseDate) + ", " + QString::number(q.releaseRatio) + ".",
            true);
        return;
    }
    q.releaseDate = date;
    q.releaseRatio = ratio;
    storeQualitySettings(settings_, q);
    say(message_, "Release kept for the Cs-134 plausibility check.", false);
}

void InterferenceDialog::computeClicked()
{
    const std::string container = container_->currentText().trimmed().toStdString();
    // Only the K-40 reference and the background are required. Empty U-series and Th-series fields
    // are passed on as empty paths.
    if (reference_->text().isEmpty() || background_->text().isEmpty()) {
        say(message_, "Choose the K-40 reference and its background first.", true);
        return;
    }
    const ReferenceOutcome r =
        makeInterferenceReferenceFromFiles(reference_->text().toStdString(), background_->text().toStdString(),
                                           uSeries_->text().toStdString(), container, thSeries_->text().toStdString());
    // A failed computation also drops the ratios shown before, so Store cannot save a set that no
    // longer matches the chosen files.
    if (!r.reference) {
        shown_.reset();
        ratios_->clearContents();
        date_->clear();
        say(message_, sentence(r.reason), true);
        return;
    }
    show(*r.reference, "Computed, not stored yet.");
}

void InterferenceDialog::storeClicked()
{
    const std::string container = container_->currentText().trimmed().toStdString();
    // The order of checks matters: without computed ratios the container name is not looked at.
    if (!shown_) {
        say(message_, "Compute the ratios first.", true);
        return;
    }
    if (container.empty()) {
        say(message_, "Type the container/geometry name the set is for.", true);
        return;
    }
    // The set records the name it is stored under, even when it was loaded or computed while
    // another name was shown.
    shown_->geometry = container;
    // An empty string means the set was written; any other text is the reason it was refused,
    // shown as it stands.
    const std::string refused = storeInterferenceReference(folder_, container, *shown_);
    if (!refused.empty()) {
        say(message_, QString::fromStdString(refused), true);
        return;
    }
    // The list is refilled so that a new name appears. The stored name is then made current again,
    // because refilling replaces the list's entries.
    listStored();
    container_->setCurrentText(QString::fromStdString(container));
    say(message_, QString::fromStdString("Stored as the set of \"" + container + "\"."), false);
}

void InterferenceDialog::containerChosen()
{
    const std::string container = container_->currentText().trimmed().toStdString();
    // When no set is stored for the name, the table and shown_ are left as they were.
    if (const auto stored = storedInterferenceReference(folder_, container))
        show(*stored, "The stored set of this container.");
}

void InterferenceDialog::show(const InterferenceReference& r, const QString& source)
{
    // The shown set is the one Store will write, whether it was just computed or loaded from the
    // folder.
    shown_ = r;
    ratios_->clearContents();
    for (int row = 0; row < 3; ++row) {
        const InterfererRatios* i = r.find(kInterferers[row]);
        // An interferer missing from the set gets "none" in its window column. Its other cells
        // stay empty because the contents were cleared above.
        if (!i) {
            ratios_->setItem(row, 0, new QTableWidgetItem("none"));
            continue;
        }
        ratios_->setItem(row, 0,
                         new QTableWidgetItem(QString::fromStdString(Format("%d-%d", i->window[0], i->window[1]))));
        ratios_->setItem(row, 1, new QTableWidgetItem(ratioText(i->csAll)));
        ratios_->setItem(row, 2, new QTableWidgetItem(ratioText(i->cs134)));
        for (int column = 0; column < 3; ++column) {
            const auto cross = i->cross.find(kInterferers[column]);
            // The diagonal is 1, and a stored cross ratio is shown as such. A column whose
            // interferer is in the set but has no ratio from this row reads "not in this set", and
            // a column whose interferer is absent stays blank. With only K-40 and U-series, for
            // example, every Th-series cell is blank.
            const QString text = column == row                  ? QString("1")
                                 : cross != i->cross.end()      ? ratioText(cross->second)
                                 : r.find(kInterferers[column]) ? QString("not in this set")
                                                                : QString();
            ratios_->setItem(row, 3 + column, new QTableWidgetItem(text));
        }
    }
    date_->setText(QString::fromStdString(
        "Reference measured: " + (r.referenceDate.empty() ? std::string("unknown date") : r.referenceDate) +
        (r.backgroundDate.empty() ? "" : ", background " + r.backgroundDate)));
    say(message_, source, false);
}

void InterferenceDialog::listStored()
{
    // The typed text is saved before clear() empties it and is put back afterwards, so a name
    // typed but not yet stored survives the refill.
    const QString typed = container_->currentText();
    container_->clear();
    for (const std::string& name : storedGeometries(folder_))
        container_->addItem(QString::fromStdString(name));
    if (!typed.isEmpty())
        container_->setCurrentText(typed);
}

} // namespace detkit
