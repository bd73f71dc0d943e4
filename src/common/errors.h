// Failure kinds. Every failure of a run is one of these exceptions; only the entry point catches
// them and prints the failure report from kind name, message and raise location.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "platform/charset.h"

namespace ostrabel {

// An address inside the function that calls it: the raise location of a failure.
[[gnu::noinline]] const void* RaiseSite();

class Failure : public std::exception {
 public:
  const std::string& Kind() const { return kind_; }
  const std::string& Message() const { return message_; }
  const void* Where() const { return where_; }
  const char* what() const noexcept override { return message_.c_str(); }

 protected:
  Failure(std::string kind, std::string message, const void* where)
      : kind_(std::move(kind)), message_(std::move(message)), where_(where) {}

 private:
  std::string kind_;
  std::string message_;
  const void* where_;
};

// File and console failures; the code picks the message.
class EInOutError : public Failure {
 public:
  EInOutError(int code, const void* where)
      : Failure("EInOutError", InOutMessage(code), where), code_(code) {}
  int Code() const { return code_; }
  static std::string InOutMessage(int code);

 private:
  int code_;
};

// The tool's own code for a block read that met the end of the file.
inline constexpr int kReadPastEnd = 100;

class EOutOfMemory : public Failure {
 public:
  explicit EOutOfMemory(const void* where)
      : Failure("EOutOfMemory", "Zu wenig Arbeitsspeicher", where) {}

 protected:
  EOutOfMemory(std::string kind, std::string message, const void* where)
      : Failure(std::move(kind), std::move(message), where) {}
};

class EOutOfResources : public EOutOfMemory {
 public:
  EOutOfResources(std::string message, const void* where)
      : EOutOfMemory("EOutOfResources", std::move(message), where) {}
};

class EStreamError : public Failure {
 public:
  explicit EStreamError(const void* where)
      : Failure("EStreamError",
                SystemText("Expandieren des Speicher-Stream wegen Speichermangel nicht möglich"),
                where) {}

 protected:
  EStreamError(std::string kind, std::string message, const void* where)
      : Failure(std::move(kind), std::move(message), where) {}
};

class EFilerError : public EStreamError {
 protected:
  using EStreamError::EStreamError;
};

class EReadError : public EFilerError {
 public:
  explicit EReadError(const void* where) : EFilerError("EReadError", "Stream-Read-Fehler", where) {}
};

class EFOpenError : public EStreamError {
 public:
  EFOpenError(const std::string& fileName, const void* where)
      : EStreamError("EFOpenError", "Datei " + fileName + SystemText(" kann nicht geöffnet werden"),
                     where) {}
};

class EInvalidGraphic : public Failure {
 public:
  EInvalidGraphic(std::string message, const void* where)
      : Failure("EInvalidGraphic", std::move(message), where) {}
  inline static const std::string kInvalidBitmap = SystemText("Bitmap ist ungültig");
  inline static const std::string kInvalidMetafile = SystemText("Metadatei ist ungültig");
  static std::string UnknownExtension(const std::string& extensionWithoutDot) {
    return "Unbekannte Bilddateierweiterung (." + extensionWithoutDot + ")";
  }

 protected:
  EInvalidGraphic(std::string kind, std::string message, const void* where)
      : Failure(std::move(kind), std::move(message), where) {}
};

class EJPEG : public EInvalidGraphic {
 public:
  EJPEG(int messageCode, const void* where)
      : EInvalidGraphic("EJPEG", "JPEG-Fehler #" + std::to_string(messageCode), where),
        messageCode_(messageCode) {}
  int MessageCode() const { return messageCode_; }

 private:
  int messageCode_;
};

class EWin32Error : public Failure {
 public:
  EWin32Error(int code, const std::string& description, const void* where)
      : Failure("EWin32Error", "Win32-Fehler. Code: " + std::to_string(code) + ".\n" + description,
                where) {}
};

}  // namespace ostrabel
