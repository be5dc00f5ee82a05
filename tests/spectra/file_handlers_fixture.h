// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A state with scripted dialogs and a temporary folder, for the tests of
// reading and saving spectra through the file handlers.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <string>

#include "spectra/file_handlers.h"
#include "spectra_test_support.h"
#include "state/form.h"
#include "state/shared_state.h"
#include "support/scripted_dialogs.h"

namespace detkit::test {

class FileHandlers : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        s.io.dialogs = &dialogs;
    }
    std::string path(const char* name) { return pathIn(dir, name); }
    void save(const std::string& p)
    {
        dialogs.saveAnswers.push_back(p);
        Write1Click(s, f);
    }
    void read(const std::string& p)
    {
        dialogs.openAnswers.push_back(p);
        Read1Click(s, f);
    }
    void viewMem(int slot)
    {
        f.McaMem.checked = slot == 0;
        f.Mem1Spec.checked = slot == 1;
        f.Mem2Spec.checked = slot == 2;
        f.Mem3Spec.checked = slot == 3;
    }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    SharedState s;
    Form f;
};

} // namespace detkit::test
