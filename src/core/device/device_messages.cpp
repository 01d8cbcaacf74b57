// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/device/device_messages.h"

#include <glidepath/usb_stack.h>
#include <wx/intl.h>

// Words what the user reads about the USB device stack. The handshake failure is kept as an
// untranslated constant, which DetectionMessage can recognise in any language before it shows the
// translation. For that one message it adds SecureSessionAdvice, whose text depends on the age of
// the installed library.
const char kSecureSessionFailedMessage[] =
    wxTRANSLATE("The secure connection to the device failed: its TLS handshake did not succeed.");

wxString DetectionMessage(const wxString& message) {
  wxString shown = wxGetTranslation(message);
  // The stored text is compared, not `shown`: once translated, it would no longer equal the
  // English constant.
  if (message == kSecureSessionFailedMessage) {
    shown += "\n\n" + SecureSessionAdvice(glidepath::UsbLibraryVersion());
  }
  return shown;
}

wxString SecureSessionAdvice(const std::string& version) {
  const wxString named = wxString::FromUTF8(version);
  // Advice to plug in again is given for kRecent alone; any other age gets the text that asks for
  // a newer library.
  if (glidepath::AgeOfUsbLibrary(version) == glidepath::UsbLibraryAge::kRecent) {
    return wxString::Format(
        // TRANSLATORS: %s is a version number of the libimobiledevice library, such as 1.4.0.
        _("This computer has libimobiledevice %s. Unplug the device, plug it in again and click "
          "Refresh; if the connection fails again, see the section \"Devices with iOS 17.5 or "
          "later\" of the README."),
        named);
  }
  return wxString::Format(
      // TRANSLATORS: %s is a version number of the libimobiledevice library, such as 1.3.0.
      _("This computer has libimobiledevice %s. Releases from before 2024 cannot open a secure "
        "connection to devices with iOS 17.5 or later. Use a distribution with a newer "
        "libimobiledevice (Debian 13, Ubuntu 24.10 or later); the section \"Devices with iOS 17.5 "
        "or later\" of the README tells more."),
      named);
}

// The joined literals are a single translation key, so a change to one of them loses the existing
// translations of the whole text.
wxString UsbmuxdSilentText() {
  return _(
      "No device detected, and usbmuxd is not running. usbmuxd is the system service through "
      "which this program reaches iPhones, iPads and iPods on USB; it starts by itself when a "
      "device is plugged in. If a device is plugged in:\n\n"
      " 1. Install usbmuxd, if it is not installed: sudo apt install usbmuxd\n"
      " 2. Start it: sudo systemctl start usbmuxd\n"
      " 3. Press Refresh.\n");
}
