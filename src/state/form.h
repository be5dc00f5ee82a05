// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The controls of the main window that handlers read or write, as plain data.
// The Qt window copies widget inputs in before a handler and shows the model
// after it, so handlers run the same in tests with no widget at all.

#include <cstdint>
#include <string>

namespace detkit {

struct Control {
    std::string text;
    bool enabled = true;
    bool checked = false;    // check boxes and radio buttons
    int itemIndex = -1;      // combo boxes: the selected item, -1 for none
    std::uint32_t color = 0; // colour boxes: the selected colour, 0x00BBGGRR
};

struct TimerModel {
    bool enabled = false;
    int interval = 100; // ms
};

struct Form {
    // Status field and outputs.
    Control Edit1{"Status"};
    Control Edit2{"Dev#"};
    Control Edit4{"ScanCount"};
    // Under the scroll bar: the preset's time left while acquiring.
    Control PresetProgress;

    // Labels under the plot.
    Control Label1{"0000ch"};
    Control Label2{"2047ch"};
    Control Label3{"@1024"};
    Control Label7{"12345678"};
    Control Label8{"0.00"};
    Control Label9{"keV"};

    // Acquisition buttons: enabled only by a successful open.
    Control McaStart{"Start", false};
    Control McaStop{"Stop", false};
    Control McaClear{"Clear", false};
    Control VireStart{"Start", false};
    Control VireStop{"Abort", false};
    Control VireClear{"Clear", false};

    // View selection on the " Print" page.
    Control McaMem{"MCA", true, true};
    Control Mem1Spec{"Mem1"};
    Control Mem2Spec{"Mem2"};
    Control Mem3Spec{"Mem3"};

    // The " ROI" page.
    Control ROINoSelect;
    Control ROIOnCheck{"ON"};
    Control Element{"Element"};
    Control ROIColor{"", true, false, -1, 0xFF0000}; // clBlue
    Control ROILowCh{"L_Ch"};
    Control ROIHighCh{"H_Ch "};
    Control EditROILow;
    Control EditROIHigh;

    // The "Eng.Calib" page.
    Control LengCh{"L_Ch."};
    Control HengCh{"H_Ch."};
    Control LowCh{"Low Ch"};
    Control HiCh{"High Ch"};
    Control LoEng{"Low Energy"};
    Control HiEng{"Hi Energy"};
    Control ChKev{"keV"};

    // Beside "FWHM Calic." on the " Print" page.
    Control FwhmVal{"Ch [ keV ]"};

    TimerModel Timer1;
};

} // namespace detkit
