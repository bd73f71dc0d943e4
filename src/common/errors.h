// Failure kinds. Every failure of a run is one of these exceptions; only the entry point catches
// them and prints the failure report from kind name, message and raise location.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace ostrabel {

// An address inside the function that calls it: the raise location of a failure.
[[gnu::noinline]] const void* RaiseSite();

// Converts the tool's own words (UTF-8 in the source) to the system's character set.
using OwnTextEncoder = std::string (*)(std::string_view ownText);

class Failure : public std::exception {
 public:
  const std::string& Kind() const { return kind_; }
  // The message with the tool's own words in UTF-8.
  std::string Message() const { return before_ + name_ + after_; }
  // The message with the tool's own words converted; a file name in it stays as it is, since
  // it names the file in the system's own bytes already.
  std::string Message(OwnTextEncoder encode) const {
    return encode(before_) + name_ + encode(after_);
  }
  // The same with the file name as `showName` shows it (a terminal sees no control characters).
  template <typename ShowName>
  std::string Message(OwnTextEncoder encode, const ShowName& showName) const {
    return encode(before_) + showName(name_) + encode(after_);
  }
  const void* Where() const { return where_; }
  const char* what() const noexcept override { return kind_.c_str(); }

 protected:
  Failure(std::string kind, std::string message, const void* where)
      : kind_(std::move(kind)), before_(std::move(message)), where_(where) {}
  // A message that names a file: own words, the name, own words.
  Failure(std::string kind, std::string before, std::string name, std::string after,
          const void* where)
      : kind_(std::move(kind)),
        before_(std::move(before)),
        name_(std::move(name)),
        after_(std::move(after)),
        where_(where) {}

 private:
  std::string kind_;
  std::string before_, name_, after_;
  const void* where_;
};

// File and console failures; the code (common/error_codes.h) picks the message.
class EInOutError : public Failure {
 public:
  EInOutError(int code, const void* where)
      : Failure("EInOutError", InOutMessage(code), where), code_(code) {}
  int Code() const { return code_; }
  static std::string InOutMessage(int code);

 private:
  int code_;
};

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
                "Expandieren des Speicher-Stream wegen Speichermangel nicht möglich", where) {}

 protected:
  using Failure::Failure;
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
      : EStreamError("EFOpenError", "Datei ", fileName, " kann nicht geöffnet werden", where) {}
};

class EInvalidGraphic : public Failure {
 public:
  EInvalidGraphic(std::string message, const void* where)
      : Failure("EInvalidGraphic", std::move(message), where) {}
  static constexpr const char* kInvalidBitmap = "Bitmap ist ungültig";
  static constexpr const char* kInvalidMetafile = "Metadatei ist ungültig";
  static std::string UnknownExtension(std::string_view extensionWithoutDot) {
    return "Unbekannte Bilddateierweiterung (." + std::string(extensionWithoutDot) + ")";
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

}  // namespace ostrabel
