// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The operator at a set-up dialog, behaving as the real dialogs do: the
// fields are loaded from a copy of the settings, each attempt edits them and
// presses OK (or Cancel); OK stores only when every field converts, else one
// error is shown and the dialog stays open for the next attempt. With no
// attempts left the close box ends it.

#include <functional>
#include <string>
#include <vector>

#include "platform/convert.h"

namespace detkit {

template <class Settings, class Fields> struct DialogOperator {
    struct Attempt {
        std::function<void(Fields&)> edit;
        bool ok = true;
    };
    using Load = Fields (*)(Settings&);
    using Store = void (*)(const Fields&, Settings&);

    DialogOperator(Load load, Store store) : load_(load), store_(store) {}

    std::vector<Attempt> attempts;
    std::vector<Fields> shown;
    std::vector<std::string> errors;

    // The dialog as ScriptedDialogs runs it; true when it closed with OK.
    std::function<bool(Settings&)> dialog()
    {
        return [this](Settings& settings) {
            Settings copy = settings;
            Fields fields = load_(copy);
            shown.push_back(fields);
            for (const Attempt& a : attempts) {
                if (a.edit)
                    a.edit(fields);
                if (!a.ok)
                    return false;
                try {
                    store_(fields, settings);
                    return true;
                } catch (const ConversionError& e) {
                    errors.push_back(e.what());
                }
            }
            return false;
        };
    }

  private:
    Load load_;
    Store store_;
};

} // namespace detkit
