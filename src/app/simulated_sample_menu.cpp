// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/simulated_sample_menu.h"

#include <QActionGroup>
#include <QMenu>

#include "acquisition/link_session.h"
#include "app/dava.h"
#include "device/link.h"
#include "device/link_executor.h"
#include "device/sim/simulated_samples.h"

namespace detkit {

LinkRequest SimulatedSampleRequest(SimulatedAnalyser& simulator, int index, Form& f)
{
    const std::span<const SimulatedSample> samples = simulatedSamples();
    // An out-of-range index gives a default LinkRequest instead of one that touches the simulator.
    if (index < 0 || static_cast<std::size_t>(index) >= samples.size())
        return {};
    const SimulatedSample& sample = samples[static_cast<std::size_t>(index)];
    // The first function puts the sample on the detector and the second then writes the status
    // text; both capture references, so `simulator`, `f` and the sample entry must outlive the
    // request.
    return {[&simulator, &sample] { putOnDetector(simulator, sample); },
            [&f, &sample] { f.Edit1.text = std::string(kSimulatedSampleMenu) + ": " + sample.name; }};
}

void addSimulatedSampleMenu(TForm1& w, const SharedState& s, LinkSession& link, SimulatedAnalyser& simulator)
{
    // Without a "System1" menu, nothing is added.
    auto* system = w.findChild<QMenu*>("System1");
    if (system == nullptr)
        return;
    QMenu* menu = system->addMenu(kSimulatedSampleMenu);
    menu->setObjectName("SimulatedSample1");
    // The submenu starts hidden; the aboutToShow handler below sets its visibility each time the
    // System menu opens.
    menu->menuAction()->setVisible(false);
    // The group belongs to the menu and is exclusive, so only one sample is checked at a time; the
    // first sample starts checked.
    auto* group = new QActionGroup(menu);
    const std::span<const SimulatedSample> samples = simulatedSamples();
    for (std::size_t i = 0; i < samples.size(); ++i) {
        QAction* a = menu->addAction(QString::fromStdString(samples[i].name));
        // The object names SimulatedSample_0, SimulatedSample_1 and so on follow the sample index.
        a->setObjectName(QStringLiteral("SimulatedSample_%1").arg(i));
        a->setCheckable(true);
        a->setChecked(i == 0);
        group->addAction(a);
        // The index is captured by value, and the click goes through w.run, which only submits the
        // request to `link`; the simulator is not touched here.
        QObject::connect(a, &QAction::triggered, &w, [&w, &link, &simulator, index = static_cast<int>(i)] {
            w.run([&link, &simulator, index] {
                link.submit(
                    [&simulator, index](SharedState&, Form& f) { return SimulatedSampleRequest(simulator, index, f); });
            });
        });
    }
    // Shown only while the simulator is the open analyser.
    QObject::connect(system, &QMenu::aboutToShow, menu,
                     [menu, &s] { menu->menuAction()->setVisible(SimulatedAnalyserOpen(s)); });
}

} // namespace detkit
