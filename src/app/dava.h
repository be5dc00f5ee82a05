// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window: a thin Qt view over SharedState and the Form model. A
// widget signal copies the inputs into Form, runs the plain handler, then
// shows Form again; the plot is whatever the display code composed into the
// paint-box surface.

#include <functional>
#include <utility>
#include <vector>

#include <QMainWindow>

#include "app/message_log.h"
#include "display/x_axis.h"
#include "state/form.h"
#include "state/shared_state.h"

class QAbstractButton;
class QTimer;

namespace detkit {

class PaintBoxWidget;

class TForm1 : public QMainWindow {
    Q_OBJECT
  public:
    static constexpr int kClientWidth = 729;
    static constexpr int kClientHeight = 402;

    TForm1(SharedState& state, Form& form, QWidget* parent = nullptr);
    ~TForm1() override;

    // Runs one handler at the handler boundary: inputs in, handler, outputs
    // shown. A conversion error is shown in a message box and the rest of the
    // handler is skipped, as for every other exception.
    enum class Refresh { all, labelsOnly };
    void run(const std::function<void()>& handler, Refresh refresh = Refresh::all);

    // The client area (plot, controls, status bar) as shown, for --screenshot.
    QImage grabClient();

    // How an exception at the handler boundary is shown; a message box by default.
    void setErrorDisplay(std::function<void(const QString&)> show) { showError_ = std::move(show); }

    QTimer* timer1() const { return timer1_; }
    PaintBoxWidget* paintBox() const { return paintBox_; }
    // Connects a button or menu item (by its form name) to a handler.
    void onClick(const char* name, std::function<void()> handler);
    // Connects the edit or combo box (by its form name) to a handler of its
    // typed change or chosen item; changes made by handlers do not call it.
    void onChange(const char* name, std::function<void()> handler);
    // ScrollBar1: every arrow, page and thumb action, and the end of each
    // press, with the bar's position, which the handler may move.
    void onScroll(std::function<void(ScrollCode, int&)> handler);
    // What a tick of Timer1 runs; set by the program once acquisition is wired.
    void setTimer1Handler(std::function<void()> tick) { tick_ = std::move(tick); }
    // Run after every outermost handler, before the form is shown: for the
    // windows that follow the state (the result details).
    void setAfterHandler(std::function<void()> after) { afterHandler_ = std::move(after); }
    // Asked by the close box and "&Exit" before closing; false keeps the window.
    void setCloseQuery(std::function<bool()> query) { closeQuery_ = std::move(query); }

    // The one application font: the forms' 12-pixel Gothic, or the default face.
    static QFont programFont();

    // The status messages shown so far, newest last (Help > "Message log").
    const MessageLog& messageLog() const { return messages_; }

  signals:
    void paintBoxMouseDown(int button, int x, int y);
    // A press on the main window's own area, in client coordinates.
    void formMouseDown(int button, int x, int y);

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    struct Binding {
        QWidget* widget;
        Control Form::*control;
    };

    void buildControls(QWidget* client);
    // What the layout table leaves: connections, lists and starting pages.
    void finishControls(QWidget* client);
    void buildMenu();
    void layoutPlotLabels();
    void scrolled(ScrollCode code);
    QAction* menuItem(QMenu* menu, const char* name, const char* caption);
    void bind(QWidget* widget, Control Form::*control);
    void readForm();
    void showForm(Refresh refresh = Refresh::all);
    void showCaption();
    void showStatus();
    void showMessageLog();
    void showScrollPosition();
    QString readoutToolTip(const QPoint& at) const;
    void addShortcuts();
    void showShortcuts();
    void Exit1Click();
    bool mayClose();

    SharedState& s_;
    Form& f_;
    QWidget* client_ = nullptr;
    PaintBoxWidget* paintBox_ = nullptr;
    QTimer* timer1_ = nullptr;
    std::function<void()> tick_;
    std::function<bool()> closeQuery_;
    std::function<void()> afterHandler_;
    std::function<void(ScrollCode, int&)> scroll_;
    std::function<void(const QString&)> showError_;
    std::vector<Binding> bindings_;
    std::vector<std::pair<QAction*, QAbstractButton*>> buttonShortcuts_; // menu items that press a button
    MessageLog messages_;
    MessageLogWindow* messageLogWindow_ = nullptr;
    std::string shownStatus_ = "Status"; // Edit1 as last shown: its start is no message
    bool statusClick_ = false;
    bool closing_ = false;
    bool asking_ = false;
    int runDepth_ = 0;
};

} // namespace detkit
