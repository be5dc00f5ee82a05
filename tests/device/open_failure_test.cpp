// SPDX-License-Identifier: GPL-3.0-or-later
// "OpenMCA" without an analyser to open: Edit2 keeps "Error", Edit1 says why,
// the log keeps libftdi's own words. Each reason comes from libftdi's result
// and errno as the real FtdiDriver gets them through its seam.

#include <gtest/gtest.h>

#include <cerrno>

#include <QtGlobal>

#include "usb_link.h"

namespace detkit {
namespace {

// Points at the running case's list only while captureLog is installed; null otherwise, so a stray
// message is dropped rather than written to a list that has gone out of scope.
QStringList* capturedLog = nullptr;

// Prefixes each message with its logging category, so the test can check which category the
// message was sent under.
void captureLog(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    if (capturedLog != nullptr)
        capturedLog->append(QString::fromUtf8(context.category) + ": " + message);
}

// A seam test: the FT232R model fails with libftdi's results typed in here;
// the real library's failures are what the texts copy.
TEST(OpenFailure, SeamLibftdisTypedErrorsReachEdit1AndTheLog)
{
    // One failure scenario: a fault armed on a fresh UsbLink, the text Edit1 must show, and a
    // piece of libftdi's wording that the single log line must contain.
    struct Case {
        const char* name;
        std::function<void(UsbLink&)> fault;
        const char* reason;
        const char* logged; // libftdi's text, as it reaches the log
    };
    const Case cases[] = {
        {"nothing attached", [](UsbLink& l) { l.sim.unplug(); }, "no analyser on USB", "found 0 device"},
        {"device node not ours, while listing",
         [](UsbLink& l) {
             l.chip.failCallWith(FtdiCall::serialNumber, {-4, EACCES, "libusb_open() failed"}, -1);
         },
         "no permission: see README", "libusb_open() failed"},
        {"device node not ours, at open",
         [](UsbLink& l) {
             l.chip.failCallWith(FtdiCall::open, {-4, EACCES, "usb_open() failed"});
         },
         "no permission: see README", "usb_open() failed"},
        {"libusb_open failed, errno lost",
         [](UsbLink& l) {
             l.chip.failCallWith(FtdiCall::open, {-4, 0, "usb_open() failed"});
         },
         "no permission: see README", "usb_open() failed"},
        {"kernel driver not detached",
         [](UsbLink& l) {
             l.chip.failCallWith(FtdiCall::open, {-8, 0, "inappropriate permissions on device!"});
         },
         "no permission: see README", "inappropriate permissions on device!"},
        {"interface claimed elsewhere",
         [](UsbLink& l) {
             // Only the first part of this message is checked below, through contains().
             l.chip.failCallWith(FtdiCall::open, {-5, EBUSY,
                                                  "unable to claim usb device. Make sure the default "
                                                  "FTDI driver is not in use"});
         },
         "device busy", "unable to claim usb device"},
        {"busy, told by errno only",
         [](UsbLink& l) {
             l.chip.failCallWith(FtdiCall::open, {-4, EBUSY, "usb_open() failed"});
         },
         "device busy", "usb_open() failed"},
        {"unplugged between listing and open",
         [](UsbLink& l) {
             l.chip.failCallWith(FtdiCall::open, {-4, ENODEV, "usb_open() failed"});
         },
         "no analyser on USB", "usb_open() failed"},
        {"bus not listed",
         [](UsbLink& l) {
             l.chip.failCallWith(FtdiCall::findAll, {-5, 0, "libusb_get_device_list() failed"});
         },
         "USB error: see the log", "libusb_get_device_list() failed"},
        {"listing refused by permission",
         [](UsbLink& l) {
             l.chip.failCallWith(FtdiCall::findAll, {-5, EACCES, "libusb_get_device_list() failed"});
         },
         "no permission: see README", "libusb_get_device_list() failed"},
        {"chip does not reset", [](UsbLink& l) { l.chip.failCall(FtdiCall::reset); }, "USB error: see the log",
         "ftdi_usb_reset"},
    };
    // Each case builds its own UsbLink, so a fault armed by one case cannot reach the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UsbLink l(false);
        c.fault(l);
        QStringList log;
        capturedLog = &log;
        // The handler is installed only around the click and restored before any assertion, so
        // only messages from the open are captured.
        const QtMessageHandler previous = qInstallMessageHandler(captureLog);
        McaOpenClick(l.s, l.f);
        qInstallMessageHandler(previous);
        capturedLog = nullptr;

        EXPECT_EQ(l.f.Edit2.text, "Error");
        EXPECT_EQ(l.f.Edit1.text, c.reason);
        EXPECT_EQ(l.s.DeviceOpen, 0);
        EXPECT_FALSE(l.f.McaStart.enabled);
        // Each failed open logs exactly one message; on a mismatch the whole capture is printed.
        ASSERT_EQ(log.size(), 1) << log.join('\n').toStdString();
        EXPECT_TRUE(log.front().startsWith("detkit.device: ")) << log.front().toStdString();
        EXPECT_TRUE(log.front().contains(c.logged)) << log.front().toStdString();
    }
}

TEST(OpenFailure, APressAfterTheCauseIsGoneOpensIt)
{
    UsbLink l(false);
    // The fault covers this press only: the next one opens.
    l.chip.failCallWith(FtdiCall::open, {-5, EBUSY, "unable to claim usb device"});
    McaOpenClick(l.s, l.f);
    EXPECT_EQ(l.f.Edit1.text, "device busy");
    // The other program lets go: the next press opens it, and Edit2 shows the count.
    McaOpenClick(l.s, l.f);
    EXPECT_EQ(l.f.Edit2.text, "1");
    EXPECT_EQ(l.s.DeviceOpen, 1);
    EXPECT_TRUE(l.f.McaStart.enabled);
}

} // namespace
} // namespace detkit
