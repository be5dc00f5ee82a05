// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/result_details_window.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTableWidget>
#include <QVBoxLayout>

#include "analysis/corrected_details.h"
#include "analysis/result_settings_fields.h"
#include "app/dava.h"
#include "app/interference_dialog.h"
#include "app/qt_dialogs.h"
#include "app/register_run.h"
#include "app/result_settings.h"
#include "app/widget_helpers.h"
#include "app/window_placement.h"
#include "device/link.h"
#include "display/plot.h"
#include "platform/format.h"
#include "register/register_entry.h"
#include "register/register_queue.h"

namespace detkit {

namespace {

// In pixels, passed to besideMainWindow when the window is first placed.
constexpr int kGap = 8; // between the main window and this one

std::string typed(const QLineEdit* edit)
{
    // The text as typed, untrimmed. Checking is left to the parse functions.
    return edit->text().toStdString();
}

void setTextIfChanged(QLabel* label, const QString& text)
{
    // refresh runs at every acquisition tick. A text that is unchanged is not set again.
    if (label->text() != text)
        label->setText(text);
}

// The section's cells, and the table sized so that every cell shows whole:
// columns to their widest text, the table to its rows.
void fillSectionTable(QTableWidget* table, const DetailsSection& section)
{
    // Each row fills only as many cells as it has.
    for (int r = 0; r < static_cast<int>(section.rows.size()); ++r)
        for (int c = 0; c < static_cast<int>(section.rows[r].size()); ++c) {
            auto* item = table->item(r, c);
            // Items are made once per cell. The first column is left aligned, and the others are
            // right aligned so their figures line up.
            if (item == nullptr) {
                item = new QTableWidgetItem;
                item->setTextAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
                table->setItem(r, c, item);
            }
            item->setText(q(section.rows[r][c]));
        }
    table->resizeColumnsToContents();
    table->resizeRowsToContents();
    // The width is the frame on both sides plus every column. A frame of 1 with columns of 120, 80
    // and 80 gives 282.
    int width = 2 * table->frameWidth();
    for (int c = 0; c < table->columnCount(); ++c)
        width += table->columnWidth(c);
    int height = 2 * table->frameWidth() + table->horizontalHeader()->height();
    for (int r = 0; r < table->rowCount(); ++r)
        height += table->rowHeight(r);
    // The scroll bars are off, so the fixed size shows every cell, and the fixed-size window grows
    // to hold the table.
    table->setFixedSize(width, height);
}

} // namespace

ResultDetailsWindow::ResultDetailsWindow(const SharedState& state, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Window), s_(state), main_(mainWindow), referenceFolder_(interferenceFolder())
{
    setObjectName("ResultDetailsWindow");
    setWindowTitle("Result details");
    build();
    // Refreshing in the constructor fills the fields and labels from the default settings_ before
    // setSettings is ever called.
    refresh();
}

ResultDetailsWindow::~ResultDetailsWindow() = default;

void ResultDetailsWindow::build()
{
    auto* top = new QVBoxLayout(this);
    // With SetFixedSize the window always takes its layout's size, growing or shrinking as
    // sections appear or go.
    top->setSizeConstraint(QLayout::SetFixedSize); // the operator does not resize it: it fits its content
    top->addWidget(buildSampleBox());
    top->addWidget(buildSettingsBox());

    summary_ = named<QLabel>(this, "DetailsSummary");
    top->addWidget(summary_);
    sections_ = new QVBoxLayout;
    top->addLayout(sections_);
    verdict_ = named<QLabel>(this, "DetailsVerdict");
    QFont bold = verdict_->font();
    bold.setBold(true);
    verdict_->setFont(bold);
    top->addWidget(verdict_);
    top->addWidget(buildAssistantBox());

    recordButton_ = named<QPushButton>(this, "RecordResult");
    recordButton_->setText("Record result");
    // The button stays disabled until refresh finds a result and a record preparer is set.
    recordButton_->setEnabled(false);
    connect(recordButton_, &QPushButton::clicked, this, [this] { recordClicked(); });
    top->addWidget(recordButton_, 0, Qt::AlignLeft);

    message_ = named<QLabel>(this, "DetailsMessage");
    message_->setWordWrap(true);
    // A fixed width with wrapping, so a long message grows downward instead of widening the
    // window.
    message_->setFixedWidth(600);
    top->addWidget(message_);
    // The fields show settings_ as it stands, the defaults until setSettings.
    showSettings();
}

QWidget* ResultDetailsWindow::buildSampleBox()
{
    auto* sample = named<QGroupBox>(this, "DetailsSample");
    sample->setTitle("Sample");
    auto* sampleRow = new QHBoxLayout(sample);
    sampleRow->addWidget(new QLabel("Mass (kg):"));
    mass_ = named<QLineEdit>(sample, "SampleMass");
    mass_->setFixedWidth(70);
    sampleRow->addWidget(mass_);
    sampleRow->addSpacing(12);
    sampleRow->addWidget(new QLabel("Container:"));
    container_ = named<QLineEdit>(sample, "SampleContainer");
    container_->setPlaceholderText("optional");
    container_->setMaxLength(200);
    sampleRow->addWidget(container_, 1);
    // Either field ending its edit runs sampleEdited, which hands both texts on together.
    connect(mass_, &QLineEdit::editingFinished, this, [this] { sampleEdited(); });
    connect(container_, &QLineEdit::editingFinished, this, [this] { sampleEdited(); });
    return sample;
}

QWidget* ResultDetailsWindow::buildSettingsBox()
{
    auto* judge = named<QGroupBox>(this, "DetailsSettings");
    judge->setTitle("Judged with");
    auto* grid = new QGridLayout(judge);
    grid->addWidget(new QLabel("k:"), 0, 0);
    k_ = named<QLineEdit>(judge, "DetailsK");
    k_->setFixedWidth(60);
    grid->addWidget(k_, 0, 1);
    grid->addWidget(new QLabel("Coefficient uncertainty (%):"), 0, 2);
    urel_ = named<QLineEdit>(judge, "DetailsUrel");
    urel_->setFixedWidth(60);
    grid->addWidget(urel_, 0, 3);
    grid->addWidget(new QLabel("Limit:"), 1, 0);
    category_ = named<QComboBox>(judge, "DetailsCategory");
    // The items follow LimitCategories. showSettings picks one by its text, and only the last
    // category enables the user-defined limit.
    for (const LimitCategory& c : LimitCategories)
        category_->addItem(c.name);
    grid->addWidget(category_, 1, 1, 1, 2);
    grid->addWidget(new QLabel("User-defined (Bq/kg):"), 1, 3);
    userLimit_ = named<QLineEdit>(judge, "DetailsUserLimit");
    userLimit_->setFixedWidth(60);
    grid->addWidget(userLimit_, 1, 4);
    grid->setColumnStretch(5, 1);
    for (QLineEdit* e : {k_, urel_, userLimit_})
        connect(e, &QLineEdit::editingFinished, this, [this] { settingsEdited(); });
    // activated is sent only for the operator's own choice, not for setCurrentText in
    // showSettings, so showing the settings never starts another edit.
    connect(category_, &QComboBox::activated, this, [this] { settingsEdited(); });
    return judge;
}

QWidget* ResultDetailsWindow::buildAssistantBox()
{
    auto* assistant = named<QGroupBox>(this, "DetailsAssistant");
    assistant->setTitle("Counting time");
    auto* a = new QVBoxLayout(assistant);
    auto* targetRow = new QHBoxLayout;
    targetRow->addWidget(new QLabel("Target y# (Bq/kg):"));
    targetEdit_ = named<QLineEdit>(assistant, "DetailsTarget");
    targetEdit_->setFixedWidth(70);
    targetEdit_->setPlaceholderText("limit/4");
    targetRow->addWidget(targetEdit_);
    targetRow->addStretch(1);
    a->addLayout(targetRow);
    countingTime_ = named<QLabel>(assistant, "DetailsCountingTime");
    countingTime_->setWordWrap(true);
    a->addWidget(countingTime_);
    connect(targetEdit_, &QLineEdit::editingFinished, this, [this] { targetEdited(); });
    return assistant;
}

void ResultDetailsWindow::setSettings(const ResultDetailsSettings& settings)
{
    // Loading stores, shows and refreshes, but does not call settingsChanged_, so the settings
    // just read are not written back.
    settings_ = settings;
    showSettings();
    refresh();
}

void ResultDetailsWindow::showSettings()
{
    // %.6g keeps up to six significant digits and drops trailing zeros. An uncertainty of 0.05
    // shows as "5", in percent.
    k_->setText(q(Format("%.6g", settings_.limits.kAlpha)));
    urel_->setText(q(Format("%.6g", settings_.limits.coefficientUrel * 100)));
    category_->setCurrentText(q(settings_.category));
    userLimit_->setText(q(Format("%.6g", settings_.userLimit)));
    // The user-defined limit can be typed only while the last category is chosen.
    userLimit_->setEnabled(settings_.category == LimitCategories.back().name);
}

void ResultDetailsWindow::showSample()
{
    // Never under the operator's typing.
    if (!mass_->hasFocus())
        mass_->setText(q(sampleMassText(s_.SampleMassKg)));
    // The container field is likewise refreshed only when the operator is not typing in it.
    if (!container_->hasFocus())
        container_->setText(q(s_.SampleContainer));
}

void ResultDetailsWindow::refresh()
{
    // The view is rebuilt from the shared state, settings_ and target_ at each refresh.
    view_ = resultDetailsView(s_, settings_, target_);
    if (view_.ok) {
        // Beside the limits: the figures corrected with the container's stored set, and the warnings.
        addInterferenceSections(view_, s_, storedReference_.get(referenceFolder_, s_.SampleContainer), quality_);
    }
    // The sample fields first, then summary, sections, verdict and counting time, all from the one
    // view.
    showSample();
    setTextIfChanged(summary_, q(view_.sample + "; " + view_.settings));
    showSections();
    setTextIfChanged(verdict_, q(view_.ok ? view_.verdict : view_.message));
    // Without a result, the counting time says when it will appear.
    setTextIfChanged(countingTime_, q(view_.ok ? view_.countingTime : "After a calculation."));
    // Recording needs both a result and a record preparer.
    recordButton_->setEnabled(view_.ok && prepareRecord_ != nullptr);
    // While the state holds a sample note, every refresh shows it in place of any other message.
    if (!s_.SampleRecordNote.empty())
        showMessage(s_.SampleRecordNote);
}

void ResultDetailsWindow::showSections()
{
    // One table per section, made the first time it appears; a section
    // without rows (no calculation) keeps its table with empty cells.
    for (const DetailsSection& section : view_.sections) {
        // While acquiring this runs at every tick: an unchanged table stays as it is.
        if (shown_.count(section.id) != 0 && shown_[section.id] == section)
            continue;
        // The copy kept here is what the next refresh compares against.
        shown_[section.id] = section;
        QTableWidget*& table = tables_[section.id];
        // operator[] inserts a null pointer for a new id. addSectionTable then fills titles_ and
        // notes_ for that id too, so the lookups below find labels.
        if (table == nullptr)
            table = addSectionTable(section);
        setTextIfChanged(titles_[section.id], q(section.title)); // names the interference set in use
        // Filling also resizes the table to its new text.
        fillSectionTable(table, section);
        QString notes;
        for (const std::string& n : section.notes)
            notes += (notes.isEmpty() ? "" : "\n") + q(n);
        setTextIfChanged(notes_[section.id], notes);
    }
    // Before the first calculation there is no table: say why instead. A
    // section the view no longer has (no stored interference set for this
    // container now) goes with its title and notes.
    for (auto& [id, table] : tables_) {
        // Each table that was ever made is checked against the sections of this view.
        const bool present = std::any_of(view_.sections.begin(), view_.sections.end(),
                                         [&id](const DetailsSection& section) { return section.id == id; });
        // The table shows only with a result, while the title and notes show whenever the section
        // is present, even before a calculation.
        table->setVisible(view_.ok && present);
        titles_[id]->setVisible(present);
        notes_[id]->setVisible(present);
    }
}

// The section's title, table and notes below the ones before it.
QTableWidget* ResultDetailsWindow::addSectionTable(const DetailsSection& section)
{
    auto* title = new QLabel(q(section.title), this);
    titles_[section.id] = title;
    sections_->addWidget(title);
    auto* table =
        new QTableWidget(static_cast<int>(section.rows.size()), static_cast<int>(section.columns.size()), this);
    table->setObjectName(q("DetailsTable_" + section.id));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    // The tables take no keyboard focus, so Tab moves only among the fields.
    table->setFocusPolicy(Qt::NoFocus);
    table->verticalHeader()->hide();
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QStringList headings;
    for (const std::string& c : section.columns)
        headings << q(c);
    table->setHorizontalHeaderLabels(headings);
    sections_->addWidget(table);
    // Written through a reference into notes_, keyed by the same id as the table and title.
    QLabel*& note = notes_[section.id];
    note = new QLabel(this);
    note->setObjectName(q("DetailsNotes_" + section.id));
    sections_->addWidget(note);
    return table;
}

void ResultDetailsWindow::showMessage(const std::string& text)
{
    setTextIfChanged(message_, q(text));
}

void ResultDetailsWindow::sampleEdited()
{
    // Without an editor the typed text stays as it is, and nothing is changed or refreshed.
    if (!editSample_)
        return;
    const SampleRecordEdit e = editSample_(mass_->text().toStdString(), container_->text().toStdString());
    // A note is shown whenever there is one. A refusal is shown even with an empty text, which
    // clears an older message.
    if (!e.message.empty() || !e.ok)
        showMessage(e.message);
    // A refused text gives way to the mass in force.
    mass_->setText(q(sampleMassText(s_.SampleMassKg)));
    // Both fields are reset from the state, so accepted text shows in its stored form and refused
    // text is dropped.
    container_->setText(q(s_.SampleContainer));
    refresh();
}

void ResultDetailsWindow::settingsEdited()
{
    // All four fields are parsed together against settings_, the values in force.
    const ResultSettingsParse parsed = parseResultSettings(
        {typed(k_), typed(urel_), category_->currentText().toStdString(), typed(userLimit_)}, settings_);
    if (!parsed.settings) {
        // A refused field: the message names it, and the fields go back to settings_, dropping
        // what was typed.
        showMessage(parsed.refused + ": nothing changed.");
        showSettings();
        return;
    }
    const ResultDetailsSettings& next = *parsed.settings;
    // Compared field by field. Equal values are only shown again in their formatted form, with
    // nothing saved and no refresh.
    const bool changed = next.limits.kAlpha != settings_.limits.kAlpha ||
                         next.limits.coefficientUrel != settings_.limits.coefficientUrel ||
                         next.category != settings_.category || next.userLimit != settings_.userLimit;
    settings_ = next;
    showSettings();
    if (!changed)
        return;
    // An empty text clears any earlier refusal from the message line.
    showMessage({});
    // The callback set in wireResultDetails saves the settings and repaints the result block with
    // the new limits.
    if (settingsChanged_)
        settingsChanged_(settings_);
    refresh();
}

void ResultDetailsWindow::targetEdited()
{
    const CountingTargetParse parsed = parseCountingTarget(typed(targetEdit_));
    if (!parsed.ok) {
        showMessage(parsed.refused + ": nothing changed.");
        // A refused target puts the previous one back, or an empty field if none was set.
        targetEdit_->setText(target_ ? q(Format("%.6g", *target_)) : QString());
        return;
    }
    target_ = parsed.target;
    showMessage({});
    refresh();
}

void ResultDetailsWindow::setQualitySettings(const QualitySettings& quality)
{
    quality_ = quality;
    refresh();
}

void ResultDetailsWindow::recordClicked()
{
    // Without a preparer this is treated like no result and gives the same message.
    const std::optional<RegisterRecord> r = prepareRecord_ ? prepareRecord_() : std::nullopt;
    if (!r) {
        showMessage("Nothing to record: calculate first.");
        return;
    }
    // A result with warnings goes in only when the operator says so.
    if (!r->warnings.empty()) {
        std::string text = "This result carries warnings:\n";
        for (const std::string& w : r->warnings)
            text += "  - " + w + "\n";
        // Any answer but Yes, including closing the box, records nothing.
        if (QMessageBox::question(this, "Record result", q(text + "\nRecord it all the same?")) != QMessageBox::Yes)
            return;
    }
    // record_ returns the text to show, either where the record went or the queue status.
    showMessage(record_(*r));
}

void ResultDetailsWindow::open()
{
    refresh();
    if (!placed_) {
        // adjustSize first, so frameGeometry has the real size. expandedTo takes the larger of it
        // and sizeHint in each dimension.
        adjustSize();
        const QScreen* screen = main_->screen();
        move(besideMainWindow(main_->frameGeometry(), frameGeometry().size().expandedTo(sizeHint()),
                              screen ? screen->availableGeometry() : QRect(0, 0, 1 << 16, 1 << 16), kGap));
        // Placed only once. Later opens refresh and raise it where it is.
        placed_ = true;
    }
    show();
    raise();
}

std::optional<RegisterRecord> recordOfShownResult(const SharedState& s, const ResultDetailsSettings& settings)
{
    const ResultDetails d = resultDetails(s, settings);
    // No record without a result, or while ResultsShown is 0.
    if (!d.ok || s.ResultsShown == 0)
        return std::nullopt;
    // The figures the window shows: corrected with the container's stored set, and the warnings.
    const std::string folder = interferenceFolder();
    const std::optional<InterferenceReference> reference =
        s.SampleContainer.empty() ? std::nullopt : storedInterferenceReference(folder, s.SampleContainer);
    // The quality settings are read fresh from the settings file here, not taken from the window's
    // quality_.
    const QSettings store(kSettingsOrganization, kSettingsApplication);
    const CorrectedDetails c = correctedDetails(s, d, reference, qualitySettingsFrom(store));
    // The record's text is the details' JSON with the corrected members added, plus the reference
    // set's path, or empty when none was used.
    return registerRecordOfState(s, resultDetailsJson(d, s, correctedDetailsJsonMembers(c)),
                                 reference ? referenceSetPath(folder, s.SampleContainer) : std::string(),
                                 {OpenAnalyserName(s), {}, {}});
}

void wireResultDetails(TForm1& w, ResultDetailsWindow& details, SharedState& s, Form& f)
{
    {
        // The settings object is scoped so that it is closed before the callbacks below are set.
        const QSettings store(kSettingsOrganization, kSettingsApplication);
        details.setSettings(loadResultSettings(store));
        details.setQualitySettings(qualitySettingsFrom(store));
        // The last stored mass, when there is one, is put into the state before the window first
        // refreshes.
        if (const std::optional<float> last = loadLastSampleMass(store))
            s.SampleMassKg = *last;
    }
    const auto open = [&details] { details.open(); };
    w.onClick("ResultDetails1", open);
    // Both named controls open the same window.
    w.onClick("ResultDetails", open);
    // It follows every calculation, "Re Calic", every read and edit of the windows.
    w.setAfterHandler([&details] {
        // A hidden window is not refreshed, since open refreshes it before showing.
        if (details.isVisible())
            details.refresh();
    });
    details.setSampleEditor([&w, &s, &f](const std::string& mass, const std::string& container) {
        SampleRecordEdit e;
        // e is filled inside w.run and returned after it, carrying the edit's note or refusal back
        // to sampleEdited.
        w.run([&] {
            e = editSampleRecord(s, mass, container);
            // A mass that does not parse skips the save and repaint. A container-only edit with a
            // valid mass still saves the mass and repaints.
            if (!parseSampleMass(mass))
                return;
            QSettings store(kSettingsOrganization, kSettingsApplication);
            saveLastSampleMass(store, s.SampleMassKg);
            PaintBox1Paint(s, f); // the result block with the new mass
        });
        return e;
    });
    details.setRecorder([&s, &details] { return recordOfShownResult(s, details.settings()); },
                        [&w, &f](const RegisterRecord& r) {
                            // Each record reads the settings again, so it goes to the register
                            // named now.
                            const ChosenRegister where = registerOfSettings({});
                            if (!where.error.empty())
                                return "Register Error ! " + where.error;
                            const std::unique_ptr<RegisterStore> store = makeRegisterStore(where.location);
                            // The queue path goes with the store. A result not stored leaves its
                            // status for the operator.
                            const RecordOutcome o = recordResult(*store, where.queuePath, r);
                            if (o.stored)
                                return "Recorded in " + where.location.describe();
                            // The status is also put into the main window's status field, then
                            // returned for the details window.
                            w.run([&] { f.Edit1.text = o.status; }); // the status field
                            return o.status;
                        });
    details.setSettingsChanged([&w, &s, &f](const ResultDetailsSettings& settings) {
        QSettings store(kSettingsOrganization, kSettingsApplication);
        // The settings are saved first, then the result block is repainted with the new limits.
        saveResultSettings(store, settings);
        w.run([&s, &f] { PaintBox1Paint(s, f); }); // the block's marks and verdict by the new limits
    });
}

} // namespace detkit
