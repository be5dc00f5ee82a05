// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Looking into real dialogs in tests: a child control by its form name, and
// the texts of the message boxes an action opens (each closed at once).

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <QWidget>

namespace detkit {

template <typename W> W* child(QWidget& parent, const char* name)
{
    W* w = parent.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

template <typename Action> QStringList messageBoxesDuring(Action action)
{
    QStringList texts;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            texts << box->text();
            box->done(QMessageBox::Ok);
        }
    });
    closer.start(0);
    action();
    QApplication::processEvents();
    closer.stop();
    return texts;
}

} // namespace detkit
