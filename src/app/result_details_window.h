// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Result details": a window beside the main one (never over its controls)
// with the sample's mass and container, the characteristic limits of each
// row, the verdict against the chosen food limit and the counting-time
// assistant. Its texts come from resultDetailsView; this class only shows
// them and hands typed values on.

#include <functional>
#include <map>
#include <optional>
#include <string>

#include <QWidget>

#include "analysis/reference_store.h"
#include "analysis/result_details_view.h"
#include "register/register_record.h"
#include "spectra/sample_record.h"
#include "state/shared_state.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

namespace detkit {

class ResultDetailsWindow : public QWidget {
    Q_OBJECT
  public:
    ResultDetailsWindow(const SharedState& state, QWidget* mainWindow);
    ~ResultDetailsWindow() override;

    // What a typed mass and container do (the program runs them as a handler).
    void setSampleEditor(std::function<SampleRecordEdit(const std::string& mass, const std::string& container)> edit)
    {
        editSample_ = std::move(edit);
    }
    // Told when the operator changed k, the uncertainty or the limit.
    void setSettingsChanged(std::function<void(const ResultDetailsSettings&)> changed)
    {
        settingsChanged_ = std::move(changed);
    }
    // "Record result": `prepare` makes the register's row of the result
    // shown (none without one), `record` stores it and says how it went.
    void setRecorder(std::function<std::optional<RegisterRecord>()> prepare,
                     std::function<std::string(const RegisterRecord&)> record)
    {
        prepareRecord_ = std::move(prepare);
        record_ = std::move(record);
    }
    void setSettings(const ResultDetailsSettings& settings);
    // The quality checks' settings, given again whenever they change.
    void setQualitySettings(const QualitySettings& quality);
    const ResultDetailsSettings& settings() const { return settings_; }

    // Shows the window beside the main window, or raises it.
    void open();
    // Shows the state as it is now.
    void refresh();
    const ResultDetailsView& view() const { return view_; }

  private:
    void build();
    QWidget* buildSampleBox();
    QWidget* buildSettingsBox();
    QWidget* buildAssistantBox();
    void showSample();
    void showSettings();
    void showSections();
    QTableWidget* addSectionTable(const DetailsSection& section);
    void showMessage(const std::string& text);
    void sampleEdited();
    void settingsEdited();
    void targetEdited();
    void recordClicked();

    const SharedState& s_;
    QWidget* main_;
    std::string referenceFolder_; // where the containers' interference sets are kept
    QualitySettings quality_;
    ResultDetailsSettings settings_;
    std::optional<double> target_; // Bq/kg; none: a quarter of the limit
    StoredReferenceCache storedReference_;
    ResultDetailsView view_;
    std::function<SampleRecordEdit(const std::string&, const std::string&)> editSample_;
    std::function<void(const ResultDetailsSettings&)> settingsChanged_;
    std::function<std::optional<RegisterRecord>()> prepareRecord_;
    std::function<std::string(const RegisterRecord&)> record_;

    QLineEdit* mass_ = nullptr;
    QLineEdit* container_ = nullptr;
    QLineEdit* k_ = nullptr;
    QLineEdit* urel_ = nullptr;
    QComboBox* category_ = nullptr;
    QLineEdit* userLimit_ = nullptr;
    QLabel* summary_ = nullptr;
    QVBoxLayout* sections_ = nullptr;
    std::map<std::string, QTableWidget*> tables_;
    std::map<std::string, QLabel*> notes_;
    std::map<std::string, QLabel*> titles_;
    std::map<std::string, DetailsSection> shown_; // what each table shows now
    QLabel* verdict_ = nullptr;
    QLineEdit* targetEdit_ = nullptr;
    QLabel* countingTime_ = nullptr;
    QLabel* message_ = nullptr;
    QPushButton* recordButton_ = nullptr;
    bool placed_ = false;
};

// Connects the window to the main window: the "Calic" menu item and the
// " Bq. Calic" page's button open it, it follows every handler the main
// window runs, typed mass and container go through editSampleRecord with a
// redraw, and the settings and last mass are kept in `store`'s place.
// The register's row of the calculation `s` shows, as "Record result" stores
// it: the result details with `settings`, corrected with the container's
// stored reference set, and the warnings. None before a calculation.
std::optional<RegisterRecord> recordOfShownResult(const SharedState& s, const ResultDetailsSettings& settings);

class TForm1;
struct Form;
void wireResultDetails(TForm1& w, ResultDetailsWindow& details, SharedState& s, Form& f);

} // namespace detkit
