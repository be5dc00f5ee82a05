// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The system's printers behind PrintService: the default printer of CUPS
// with its current settings, no printer dialog.

#include "report/print_handlers.h"

namespace detkit {

class QtPrintService final : public PrintService {
  public:
    std::string defaultPrinter() override;
    PrintOutcome printPage(const PageDrawer& draw, const std::string& jobName) override;
};

} // namespace detkit
