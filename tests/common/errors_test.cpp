/*
 * Checks the failure types. InOutMessage maps known codes to fixed German messages, and any other
 * code falls back to "E/A-Fehler" followed by the number. Each exception reports its kind name,
 * its message and where it was raised. It can also be caught as its family base, EStreamError or
 * EInvalidGraphic.
 */
#include "common/errors.h"

#include <gtest/gtest.h>

namespace ostrabel {
namespace {

TEST(InOutMessage, CodesPickTheirMessages) {
  struct Case {
    int code;
    const char* message;
  } cases[] = {
      {2, "Datei nicht gefunden"},
      {3, "Ungültiger Dateiname"},
      {4, "Zu viele geöffnete Dateien"},
      {5, "Dateizugriff verweigert"},
      {100, "Versuch hinter dem Dateiende zu lesen"},
      {101, "Zu wenig Speicherplatz"},
      {106, "Ungültige numerische Eingabe"},
      {32, "E/A-Fehler 32"},
      {112, "E/A-Fehler 112"},
  };
  for (const auto& c : cases) EXPECT_EQ(EInOutError::InOutMessage(c.code), c.message) << c.code;
}

TEST(FailureKinds, CarryTheirKindNamesAndFamily) {
  // Where must hand back exactly the pointer given to the constructor; the test does not look at
  // what the address points to.
  const void* here = RaiseSite();
  try {
    throw EReadError(here);
  } catch (const EStreamError& e) {
    EXPECT_EQ(e.Kind(), "EReadError");
    EXPECT_EQ(e.Message(), "Stream-Read-Fehler");
    EXPECT_EQ(e.Where(), here);
  }
  try {
    throw EJPEG(55, here);
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Kind(), "EJPEG");
    EXPECT_EQ(e.Message(), "JPEG-Fehler #55");
  }
  EXPECT_EQ(EFOpenError("a b.jpg", here).Message(), "Datei a b.jpg kann nicht geöffnet werden");
  EXPECT_EQ(EOutOfResources("Systemressourcen erschöpft.", here).Kind(), "EOutOfResources");
}

}  // namespace
}  // namespace ostrabel
