// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <array>
#include <cerrno>

#include <ftdi.h>

#include "device/ftdi/ftdi_api.h"

namespace detkit {

namespace {

// unique_ptr deleter for a context: closes the USB device, then frees the context; a null pointer
// is skipped.
struct FtdiFree {
    void operator()(ftdi_context* ctx) const
    {
        if (ctx != nullptr) {
            ftdi_usb_close(ctx);
            ftdi_free(ctx);
        }
    }
};
using Context = std::unique_ptr<ftdi_context, FtdiFree>;

// Empty when there is no context or libftdi has no text.
std::string errorText(ftdi_context* ctx)
{
    const char* text = ctx != nullptr ? ftdi_get_error_string(ctx) : nullptr;
    return text != nullptr ? text : "";
}

// A failed call's result and text, with the errno libusb left: libftdi keeps
// only its own code, which does not tell a permission from a busy device.
FtdiError failure(ftdi_context* ctx, int code)
{
    // errno is taken as it is now, which is why callers zero it just before the libftdi call: a
    // value left from earlier work would otherwise be blamed.
    return {code, errno, errorText(ctx)};
}

class LibFtdiPort final : public FtdiPort {
  public:
    explicit LibFtdiPort(Context ctx) : ctx_(std::move(ctx)) {}

    int usbReset() override { return ftdi_usb_reset(ctx_.get()); }
    int setLatencyTimer(unsigned char ms) override { return ftdi_set_latency_timer(ctx_.get(), ms); }
    void setTimeouts(int readMs, int writeMs) override
    {
        // The context's fields are set directly; they apply to the transfers that follow.
        ctx_->usb_read_timeout = readMs;
        ctx_->usb_write_timeout = writeMs;
    }
    int purgeReceive() override { return ftdi_tciflush(ctx_.get()); }
    int purgeTransmit() override { return ftdi_tcoflush(ctx_.get()); }
    int writeData(std::span<const std::uint8_t> bytes) override
    {
        return ftdi_write_data(ctx_.get(), bytes.data(), static_cast<int>(bytes.size()));
    }
    int readData(std::vector<std::uint8_t>& into, int wanted) override
    {
        std::array<std::uint8_t, 4096> chunk{};
        // The first request is capped at the chunk's 4096 bytes; a negative result is returned
        // before anything is appended.
        int r = ftdi_read_data(ctx_.get(), chunk.data(), std::min(wanted, static_cast<int>(chunk.size())));
        if (r < 0)
            return r;
        into.insert(into.end(), chunk.begin(), chunk.begin() + r);
        int total = r;
        // What the last transfer brought beyond the request waits in libftdi's
        // own buffer; taking it costs no transfer.
        while (ctx_->readbuffer_remaining > 0) {
            const int n = std::min(static_cast<int>(ctx_->readbuffer_remaining), static_cast<int>(chunk.size()));
            r = ftdi_read_data(ctx_.get(), chunk.data(), n);
            if (r <= 0)
                break;
            into.insert(into.end(), chunk.begin(), chunk.begin() + r);
            total += r;
        }
        return total;
    }
    int pollModemStatus() override
    {
        unsigned short status = 0;
        // Only the call's result matters; the status bits read back are discarded.
        return ftdi_poll_modem_status(ctx_.get(), &status);
    }
    std::string errorString() const override { return errorText(ctx_.get()); }

  private:
    Context ctx_;
};

class LibFtdi final : public FtdiApi {
  public:
    int findAll(int vendor, int product, std::vector<std::string>& serials, std::size_t room, FtdiError& error) override
    {
        // A fresh context for each listing, freed by the deleter on every return path.
        errno = 0;
        Context ctx(ftdi_new());
        if (!ctx) {
            error = {-1, errno, "ftdi_new (no USB access)"};
            return -1;
        }
        ftdi_device_list* list = nullptr;
        errno = 0;
        const int found = ftdi_usb_find_all(ctx.get(), &list, vendor, product);
        if (found < 0) {
            error = failure(ctx.get(), found);
            // The list is freed on failure as well.
            ftdi_list_free(&list);
            return found;
        }
        int attached = 0;
        for (ftdi_device_list* d = list; d != nullptr; d = d->next, ++attached) {
            // `serials` may already hold entries from earlier product ids, so room limits them all
            // together; chips past it are still counted.
            if (serials.size() >= room)
                continue; // counted, but no room for its serial number
            std::array<char, 64> serial{};
            errno = 0;
            // It opens the device to read the string: without permission this is where it shows.
            if (const int r = ftdi_usb_get_strings(ctx.get(), d->dev, nullptr, 0, nullptr, 0, serial.data(),
                                                   static_cast<int>(serial.size()));
                r < 0)
                error = failure(ctx.get(), r);
            // Makes sure the string ends within the array, even if libftdi filled all 64 bytes.
            serial.back() = '\0';
            // An entry is added even when reading the strings failed. The array starts zeroed, so
            // an entry nothing was written to is empty. `error` keeps the last such failure.
            serials.emplace_back(serial.data());
        }
        ftdi_list_free(&list);
        return attached;
    }

    int openDesc(int vendor, int product, const std::string& serial, std::unique_ptr<FtdiPort>& port,
                 FtdiError& error) override
    {
        errno = 0;
        Context ctx(ftdi_new());
        if (!ctx) {
            error = {-1, errno, "ftdi_new (no USB access)"};
            return -1;
        }
        // Detaches the kernel's ftdi_sio driver from the interface if it holds it.
        errno = 0;
        // No description is matched, only vendor, product and serial number.
        const int r = ftdi_usb_open_desc(ctx.get(), vendor, product, nullptr, serial.c_str());
        if (r < 0) {
            // The context is freed by its deleter on this return.
            error = failure(ctx.get(), r);
            return r;
        }
        // The port now owns the context, so closing the port closes the device.
        port = std::make_unique<LibFtdiPort>(std::move(ctx));
        return 0;
    }
};

} // namespace

std::unique_ptr<FtdiApi> makeLibFtdi()
{
    return std::make_unique<LibFtdi>();
}

} // namespace detkit
