// SPDX-License-Identifier: GPL-3.0-or-later
// What the program tells about the USB device stack, shared by the detection
// and the windows.
#ifndef GLIDEPATH_CORE_DEVICE_DEVICE_MESSAGES_H
#define GLIDEPATH_CORE_DEVICE_DEVICE_MESSAGES_H

#include <string>

#include <wx/string.h>

/// The detection's message for a device whose lockdown session failed in its
/// TLS handshake, as stored (untranslated); DetectionMessage completes it.
extern const char kSecureSessionFailedMessage[];

/// A detection's failure message as the user reads it: translated and, for a
/// failed secure session, followed by SecureSessionAdvice().
wxString DetectionMessage(const wxString& message);

/// The libimobiledevice in use and what to do about a failed secure session
/// with it: for releases from before 2024, a newer one.
wxString SecureSessionAdvice(const std::string& version);

/// The getting-started view's text while usbmuxd does not answer.
wxString UsbmuxdSilentText();

#endif
