// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/register_window.h"

#include <algorithm>

#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/activity_plot.h"
#include "app/dava.h"
#include "app/register_run.h"
#include "app/register_settings_dialog.h"
#include "app/widget_helpers.h"
#include "platform/format.h"
#include "register/background_trend.h"
#include "register/register_view.h"

namespace detkit {

namespace {

// These headings follow the order of the cells built in showRecords. That loop reads cells[c] for
// each of the table's columns, so a column added here needs its cell there too.
constexpr const char* kColumns[] = {"Recorded (UTC)", "Sample ID", "Verdict", "Cs-137 (Bq/kg)", "Detector", "Operator"};

std::string cs137Text(const RegisterRecord& r)
{
    // The first figure named "Cs-137" gives the cell, as value ± uncertainty. A record without
    // that figure shows "-".
    for (const ResultFigures& f : resultFigures(r))
        if (f.name == "Cs-137")
            return figureWithUncertainty(f, "\u00b1");
    return "-";
}

// One row a record, chosen whole and one at a time.
QTableWidget* recordsTable(QWidget* parent)
{
    auto* table = named<QTableWidget>(parent, "RegisterTable");
    // std::size of kColumns sets the count, six columns.
    table->setColumnCount(static_cast<int>(std::size(kColumns)));
    QStringList headers;
    for (const char* c : kColumns)
        headers << c;
    table->setHorizontalHeaderLabels(headers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Whole rows and at most one of them, so the first selected item in showSelected always names
    // the row.
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    // The table is read only: cells change only through showRecords.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

} // namespace

RegisterWindow::RegisterWindow(QWidget* mainWindow) : QWidget(mainWindow, Qt::Window), main_(mainWindow)
{
    setObjectName("RegisterWindow");
    setWindowTitle("Register");
    // The widgets exist from here on, but list_ stays empty until setLister, so listing before
    // then only says "No register to read."
    build();
}

void RegisterWindow::build()
{
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buildFilterRow());

    message_ = named<QLabel>(this, "RegisterMessage");
    message_->setTextFormat(Qt::PlainText);
    layout->addWidget(message_);

    table_ = recordsTable(this);
    connect(table_, &QTableWidget::itemSelectionChanged, this, &RegisterWindow::showSelected);
    // The stretch factors 3, 2, 3 and 3 share the height among the table, details and both plots.
    // With 880 px to spare: table 240, details 160, each plot 240.
    layout->addWidget(table_, 3);

    details_ = named<QPlainTextEdit>(this, "RegisterDetails");
    details_->setReadOnly(true);
    details_->setLineWrapMode(QPlainTextEdit::NoWrap);
    details_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(details_, 2);

    layout->addLayout(buildPlotRow());
    plot_ = named<ActivityPlot>(this, "RegisterActivityPlot");
    layout->addWidget(plot_, 3);
    background_ = named<ActivityPlot>(this, "RegisterBackgroundPlot");
    layout->addWidget(background_, 3);
    // As tall as the table and both plots want, but never past the screen.
    const QRect screen = this->screen()->availableGeometry();
    // The 40 px margins keep the frame on screen. An available area of 1366 by 768 gives 900 by
    // 728.
    resize(std::min(900, screen.width() - 40), std::min(980, screen.height() - 40));
}

// The filter's fields, "Show" and "Settings…".
QHBoxLayout* RegisterWindow::buildFilterRow()
{
    auto* filters = new QHBoxLayout;
    // `edit` is a reference to the member pointer, so each call sets from_, to_ and the rest. Each
    // field is its own form, so its caption sits beside it, and Return in any field lists again.
    auto field = [&](QLineEdit*& edit, const char* name, const char* caption, const char* hint) {
        auto* form = new QFormLayout;
        edit = named<QLineEdit>(this, name);
        edit->setPlaceholderText(hint);
        form->addRow(caption, edit);
        filters->addLayout(form);
        connect(edit, &QLineEdit::returnPressed, this, &RegisterWindow::applyFilter);
    };
    field(from_, "RegisterFrom", "From", "YYYY-MM-DD");
    field(to_, "RegisterTo", "To", "YYYY-MM-DD");
    field(sample_, "RegisterSample", "Sample ID", "any");
    field(verdict_, "RegisterVerdict", "Verdict", "any");
    field(detector_, "RegisterDetector", "Detector", "any");
    // "Show" does the same as Return in a filter field: it calls applyFilter.
    auto* show = named<QPushButton>(this, "RegisterShow");
    show->setText("Show");
    connect(show, &QPushButton::clicked, this, &RegisterWindow::applyFilter);
    filters->addWidget(show);
    auto* settings = named<QPushButton>(this, "RegisterSettings");
    settings->setText("Settings\u2026");
    connect(settings, &QPushButton::clicked, this, &RegisterWindow::openSettings);
    filters->addWidget(settings);
    return filters;
}

// The sample-ID prefix whose Cs-137 is plotted over time, and "Plot".
QHBoxLayout* RegisterWindow::buildPlotRow()
{
    auto* plotRow = new QHBoxLayout;
    plotRow->addWidget(new QLabel("Cs-137 over time for sample IDs starting with", this));
    plotPrefix_ = named<QLineEdit>(this, "RegisterPlotPrefix");
    // Return in the prefix field plots, like the "Plot" button.
    connect(plotPrefix_, &QLineEdit::returnPressed, this, &RegisterWindow::plotPrefix);
    plotRow->addWidget(plotPrefix_);
    auto* plot = named<QPushButton>(this, "RegisterPlot");
    plot->setText("Plot");
    connect(plot, &QPushButton::clicked, this, &RegisterWindow::plotPrefix);
    plotRow->addWidget(plot);
    plotRow->addStretch();
    return plotRow;
}

void RegisterWindow::open()
{
    // The window is placed only at the first open. Later opens keep wherever the operator moved
    // it.
    if (!placed_) {
        // Below-right of the main window's corner, so both title bars stay in reach.
        move(main_->frameGeometry().topLeft() + QPoint(40, 40));
        placed_ = true;
    }
    show();
    raise();
    // Every open lists again, so records added since the last open appear.
    applyFilter();
}

void RegisterWindow::openSettings()
{
    if (!settings_) {
        // The dialog is made once, as a child of this window. The connection is made only with it,
        // so one accept lists once, and later clicks reopen the same dialog, whose open rereads
        // the settings.
        settings_ = new RegisterSettingsDialog(this);
        // The lister reads the settings each time: list again from the register now named.
        connect(settings_, &QDialog::accepted, this, &RegisterWindow::applyFilter);
    }
    settings_->open();
}

void RegisterWindow::applyFilter()
{
    // The five texts go in the order from, to, sample, verdict, detector.
    const RegisterFilterParse p =
        parseRegisterFilter({from_->text().toStdString(), to_->text().toStdString(), sample_->text().toStdString(),
                             verdict_->text().toStdString(), detector_->text().toStdString()});
    // A refused field changes only the message. filter_, records_, the table and the background
    // plot stay as they were.
    if (!p.filter) {
        message_->setText(q(p.error));
        return;
    }
    if (!list_) {
        message_->setText("No register to read.");
        return;
    }
    const ListResult l = list_(*p.filter);
    // A failed read also keeps the last table and plots, with the store's reason in the message
    // line.
    if (!l.ok) {
        message_->setText(q("Register Error ! " + l.reason));
        return;
    }
    // The filter and records are replaced only after both the parse and the read succeeded.
    filter_ = *p.filter;
    records_ = l.records;
    // The count is singular only for one: "0 measurements", "1 measurement", "12 measurements".
    message_->setText(records_.size() == 1 ? QString("1 measurement")
                                           : QString("%1 measurements").arg(records_.size()));
    showRecords();
    plotBackground();
}

void RegisterWindow::plotBackground()
{
    // One point per day and window: a drifting background or detector shows
    // as a trend, the day's records averaged so that a busy day weighs as one.
    // Only the noons of consecutive days are joined (23 to 25 h apart across a
    // clock change; two days apart is at least 47 h): a day without records
    // leaves a gap rather than a line that claims a value for it.
    constexpr std::int64_t kConsecutiveDays = 36LL * 3600 * 1000;
    // The 36 h span lies between the 25 h and 47 h of the comment above, so only consecutive days
    // are joined.
    PlotSeries k40{"K-40 window", kBackgroundK40Color, {}, kConsecutiveDays};
    PlotSeries csAll{"Cs-All window", kBackgroundCsAllColor, {}, kConsecutiveDays};
    for (const DailyBackgroundRate& d : dailyBackgroundRates(records_)) {
        // A day may carry only one window's rate. The other series then has no point that day and
        // shows a gap there.
        if (d.k40)
            k40.points.push_back({d.noonUtcMs, *d.k40, *d.k40, *d.k40, d.day});
        if (d.csAll)
            csAll.points.push_back({d.noonUtcMs, *d.csAll, *d.csAll, *d.csAll, d.day});
    }
    // Both series are replaced at each listing, so the plot follows only the records the filter
    // let through.
    background_->setSeriesList({std::move(k40), std::move(csAll)},
                               "Background count rate per day (counts per second of real time)");
}

void RegisterWindow::showRecords()
{
    // The selection and details are emptied first, because the row numbers are about to point at
    // other records.
    table_->clearSelection();
    details_->clear();
    table_->setRowCount(static_cast<int>(records_.size()));
    for (int row = 0; row < table_->rowCount(); ++row) {
        const RegisterRecord& r = records_[static_cast<std::size_t>(row)];
        // The cells in kColumns' order, with Cs-137 taken from the record's figures.
        const std::string cells[] = {r.recordedAt, r.sampleId, r.verdict, cs137Text(r), r.detector, r.operatorName};
        for (int c = 0; c < table_->columnCount(); ++c)
            table_->setItem(row, c, new QTableWidgetItem(q(cells[c])));
    }
    table_->resizeColumnsToContents();
}

void RegisterWindow::showSelected()
{
    const QList<QTableWidgetItem*> items = table_->selectedItems();
    if (items.isEmpty()) {
        details_->clear();
        return;
    }
    // With single whole-row selection, every selected item is in one row, so the first one names
    // it.
    const int row = items.front()->row();
    // A row outside records_ leaves the details as they were.
    if (row >= 0 && row < static_cast<int>(records_.size()))
        details_->setPlainText(q(registerRecordText(records_[static_cast<std::size_t>(row)])));
}

void RegisterWindow::plotPrefix()
{
    // Without a lister, "Plot" does nothing and shows no message.
    if (!list_)
        return;
    // Only the prefix is set. The date, verdict and detector fields above are not applied to this
    // plot.
    RegisterFilter f;
    f.samplePrefix = plotPrefix_->text().toStdString();
    const ListResult l = list_(f);
    if (!l.ok) {
        message_->setText(q("Register Error ! " + l.reason));
        return;
    }
    std::vector<ActivityPoint> points = activitySeries(l.records, "Cs-137");
    // The message counts the points, for example "7 Cs-137 results plotted", or names the prefix
    // that found none.
    message_->setText(points.empty() ? q("No Cs-137 results for sample IDs starting with '" + f.samplePrefix + "'")
                                     : QString("%1 Cs-137 results plotted").arg(points.size()));
    plot_->setSeries(std::move(points),
                     "Cs-137 (Bq/kg) with its interval, sample IDs starting with '" + f.samplePrefix + "'");
}

void wireRegisterWindow(TForm1& w, RegisterWindow& window)
{
    // Each listing reads the settings again and opens a fresh store, so a URL changed in
    // "Settings…" applies at the next list. The store is released when the lambda returns.
    window.setLister([](const RegisterFilter& filter) {
        const ChosenRegister where = registerOfSettings({});
        if (!where.error.empty())
            return ListResult{false, where.error, {}};
        const std::unique_ptr<RegisterStore> store = makeRegisterStore(where.location);
        if (const StoreResult r = store->open(); !r.ok)
            return ListResult{false, where.location.describe() + ": " + r.reason, {}};
        return store->list(filter);
    });
    w.onClick("Register1", [&window] { window.open(); });
}

} // namespace detkit
