/*
 * Supplies the raise location of failures and the message for each file or console error code.
 */
#include "common/errors.h"

#include "common/error_codes.h"

namespace ostrabel {

const void* RaiseSite() {
  // The return address lies in the caller only because the declaration forbids inlining.
  return __builtin_return_address(0);
}

std::string EInOutError::InOutMessage(int code) {
  switch (code) {
    case kFileNotFound:
      return "Datei nicht gefunden";
    case kPathNotFound:
      return "Ungültiger Dateiname";
    case kTooManyOpenFiles:
      return "Zu viele geöffnete Dateien";
    case kAccessDenied:
      return "Dateizugriff verweigert";
    case kReadPastEnd:
      return "Versuch hinter dem Dateiende zu lesen";
    case kDiskFullOnWrite:
      return "Zu wenig Speicherplatz";
    case kInvalidNumericInput:
      return "Ungültige numerische Eingabe";
    // Codes without their own case, such as sharing violation, broken pipe or disk full, show
    // their number.
    default:
      return "E/A-Fehler " + std::to_string(code);
  }
}

}  // namespace ostrabel
