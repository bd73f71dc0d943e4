#include "common/errors.h"

#include "platform/charset.h"

namespace ostrabel {

const void* RaiseSite() {
  return __builtin_return_address(0);
}

std::string EInOutError::InOutMessage(int code) {
  switch (code) {
    case 2:
      return "Datei nicht gefunden";
    case 3:
      return SystemText("Ungültiger Dateiname");
    case 4:
      return SystemText("Zu viele geöffnete Dateien");
    case 5:
      return "Dateizugriff verweigert";
    case kReadPastEnd:
      return "Versuch hinter dem Dateiende zu lesen";
    case 101:
      return "Zu wenig Speicherplatz";
    case 106:
      return SystemText("Ungültige numerische Eingabe");
    default:
      return "E/A-Fehler " + std::to_string(code);
  }
}

}  // namespace ostrabel
