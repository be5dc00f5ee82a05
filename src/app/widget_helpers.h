// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small helpers the windows share: a child widget made with the object name
// the tests find it by, and a standard string as a QString.

#include <QString>
#include <QWidget>

#include <string>

namespace detkit {

template <class W> W* named(QWidget* parent, const char* name)
{
    auto* w = new W(parent);
    w->setObjectName(name);
    return w;
}

inline QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace detkit
