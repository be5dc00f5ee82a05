// SPDX-License-Identifier: GPL-3.0-or-later
// "Record result" in the "Result details" window: what it stores in the
// register, what it says when the register cannot be written, and the
// detector the row names.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include "analysis/analysis_fixture.h"
#include "analysis/bq_calic.h"
#include "analysis/corrected_details.h"
#include "analysis/re_calic.h"
#include "app/dava.h"
#include "app/interference_dialog.h"
#include "app/qt_dialogs.h"
#include "app/result_details_window.h"
#include "app/result_settings.h"
#include "device/link.h"
#include "device/sim/simulated_analyser.h"
#include "platform/clock.h"
#include "platform/format.h"
#include "register/register_commands.h"
#include "register/register_entry.h"
#include "result_details_window_fixture.h"
#include "spectra/file_handlers.h"
#include "spectra/memory_view.h"
#include "spectra/sample_record.h"
#include "spectra/spectra_test_support.h"
#include "support/scripted_dialogs.h"
#include "support/temporary_settings.h"
#include "support/unmarked_driver.h"
#include "support/widget_probe.h"

namespace detkit {
namespace {

using test::ResultDetailsWindowTest;

// "Record result": enabled after a calculation, stores what the window shows
// in the register the settings name, and says so; a register that cannot be
// written gives "Register Error !" in the status field and keeps the result
// in the queue.
TEST_F(ResultDetailsWindowTest, RecordResultStoresTheResultShown)
{
    press("ResultDetails");
    auto* record = child<QAbstractButton>(*details, "RecordResult");
    EXPECT_EQ(record->text(), "Record result");
    EXPECT_FALSE(record->isEnabled());
    const std::string background = write("bg.dat", 36000, 1.0, 0.0);
    const std::string sample = write("sample.dat", 36000, 1.0, 0.3);
    calculate(sample, background);
    EXPECT_TRUE(record->isEnabled());

    const std::string registerPath = files.filePath("reg/register.sqlite").toStdString();
    for (const auto& [url, stored] :
         {std::pair{"sqlite:" + registerPath, true}, std::pair{"sqlite:" + files.path().toStdString(), false}}) {
        QSettings(kSettingsOrganization, kSettingsApplication).setValue("register/url", QString::fromStdString(url));
        // A result with warnings asks first: the operator answers Yes.
        QTimer::singleShot(0, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                box->button(QMessageBox::Yes)->click();
        });
        record->click();
        const std::string message = label("DetailsMessage").toStdString();
        if (stored) {
            EXPECT_EQ(message, "Recorded in " + url);
        } else {
            EXPECT_EQ(message.rfind("Register Error ! not recorded (kept in the queue)", 0), 0u) << message;
            EXPECT_EQ(f.Edit1.text, message);
        }
    }
    const ChosenRegister where = chooseRegister("sqlite:" + registerPath, "", "");
    const std::unique_ptr<RegisterStore> store = makeRegisterStore(where.location);
    ASSERT_TRUE(store->open().ok);
    const ListResult list = store->list({});
    ASSERT_EQ(list.records.size(), 1u);
    const RegisterRecord& r = list.records[0];
    EXPECT_EQ(r.samplePath, sample);
    EXPECT_EQ(r.backgroundPath, background);
    EXPECT_EQ(r.sampleSha256, fileSha256(sample));
    const ResultDetails d = resultDetails(s, details->settings());
    const std::vector<ResultFigures> rows = resultFigures(r);
    ASSERT_EQ(rows.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(rows[i].name, d.rows[i].name);
        EXPECT_NEAR(rows[i].activity, d.rows[i].limits.activity, 1e-9 * std::abs(d.rows[i].limits.activity) + 1e-12);
    }
    EXPECT_EQ(r.verdict, d.verdict);
}

// The row names the detector: the open analyser's serial number, "simulated"
// on the simulator, "file" when the spectra came from files with none open.
TEST_F(ResultDetailsWindowTest, TheRecordedRowNamesTheDetector)
{
    const std::string background = write("bg.dat", 36000, 1.0, 0.0);
    const std::string sample = write("sample.dat", 36000, 1.0, 0.3);
    SimulatedAnalyser sim(clock);
    test::UnmarkedDriver onUsb(sim);
    const struct {
        UsbSerialDriver* driver;
        std::string detector;
    } cases[] = {{nullptr, "file"}, {&sim, "simulated"}, {&onUsb, "DKSIM0001"}}; // the first serial listed
    for (const auto& c : cases) {
        SCOPED_TRACE(c.detector);
        s.DeviceOpen = 0;
        s.io.driver = c.driver;
        if (c.driver) {
            ASSERT_EQ(OpenDevice(s, 0), 1);
        }
        calculate(sample, background);
        const std::optional<RegisterRecord> r = recordOfShownResult(s, details->settings());
        ASSERT_TRUE(r);
        EXPECT_EQ(r->detector, c.detector);
    }
    s.io.driver = nullptr;
}

} // namespace
} // namespace detkit
