/*
 * Checks how numeric error codes turn into text. GetErrorText gives fixed English texts for known
 * codes and a numeric fallback for unknown ones. TrimErrorText trims blanks and caps the length.
 * ErrorFromErrno maps C library errno values into the same code space. The exception classes build
 * their Message() from these texts. Several tests call the fallback prefix "Error code" a failure,
 * so each named code must have real text.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "OnWindows.h"
#include "platform/Errors.h"

namespace tx {

// Code 0 reads as code 13. The internet codes 12002, 12007 and 12029 have no closing period.
// Unknown codes print as signed decimal plus eight hex digits, so 0x80000001 shows as -2147483647
// (0x80000001).
TEST(ErrorText, KnownUnknownAndZeroCodes) {
  struct Row {
    uint32_t code;
    const char* text;
  };
  const Row rows[] = {
      {0, "The data is invalid."},  // 0 is taken as 13
      {2, "The system cannot find the file specified."},
      {3, "The system cannot find the path specified."},
      {5, "Access is denied."},
      {80, "The file exists."},
      {112, "There is not enough space on the disk."},
      {183, "Cannot create a file when that file already exists."},
      {1223, "The operation was canceled by the user."},
      {12002, "The operation timed out"},
      {12007, "The server name or address could not be resolved"},
      {12029, "A connection with the server could not be established"},
      {12015, "The request to connect to and log on to an FTP server failed."},
      {99999, "Error code 99999 (0x0001869F)"},
      {0x80000001u, "Error code -2147483647 (0x80000001)"},
  };
  for (const Row& r : rows) EXPECT_EQ(GetErrorText(r.code), r.text) << "code " << r.code;
}

TEST(ErrorText, EveryNamedCodeHasText) {
  // rfind(prefix, 0) only matches at position 0, so it is a prefix test. Any named err:: constant
  // that falls back to the numeric text fails here.
  for (uint32_t code : {err::InvalidFunction,
                        err::TooManyOpenFiles,
                        err::NotEnoughMemory,
                        err::WriteFault,
                        err::ReadFault,
                        err::SharingViolation,
                        err::LockViolation,
                        err::HandleEof,
                        err::NotSupported,
                        err::InvalidParameter,
                        err::InvalidName,
                        err::DirNotEmpty,
                        err::FilenameTooLong,
                        err::BadExeFormat,
                        err::DirectoryInvalid,
                        err::Busy,
                        err::InternetTimeout,
                        err::InternetInvalidUrl,
                        err::InternetLoginFailure,
                        err::InternetConnectionReset,
                        err::InternetSecureFailure,
                        err::Timeout})
    EXPECT_EQ(GetErrorText(code).rfind("Error code", 0), std::string::npos) << code;
}

TEST(ErrorText, ExtendedErrorShowsTheServersLastReply) {
  // The extended-error text is the server reply stored by SetLastInternetResponse, with leading
  // blanks and the trailing CR LF trimmed. An empty stored reply falls back to the generic
  // sentence.
  SetLastInternetResponse("  550 Permission denied.\r\n");
  EXPECT_EQ(GetErrorText(err::InternetExtendedError), "550 Permission denied.");
  SetLastInternetResponse("");
  EXPECT_EQ(GetErrorText(err::InternetExtendedError), "An extended error was returned from the server.");
}

TEST(ErrorText, TrimsAndCutsInUtf16Units) {
  EXPECT_EQ(TrimErrorText(" \t text \r\n"), "text");
  // The cap is 1024 UTF-16 units. For ASCII, one unit is one byte, so 2000 'a' keep exactly 1024
  // bytes.
  EXPECT_EQ(TrimErrorText(std::string(2000, 'a')).size(), 1024u);
  // U+1F600 is two UTF-16 units: 1023 'a' leave room for none of it.
  std::string s = std::string(1023, 'a') + "\xF0\x9F\x98\x80";
  // The emoji would need units 1024 and 1025, one past the cap, so it is dropped whole rather than
  // split into half a surrogate pair.
  EXPECT_EQ(TrimErrorText(s), std::string(1023, 'a'));
  // U+00E9 is one unit (two bytes) and fits.
  s = std::string(1023, 'a') + "\xC3\xA9xyz";
  // With one unit left, the two-byte U+00E9 fits, and the following "xyz" is cut.
  EXPECT_EQ(TrimErrorText(s), std::string(1023, 'a') + "\xC3\xA9");
}

TEST(ErrorText, ErrnoMapsIntoTheCodeSpace) {
  struct Row {
    int e;
    uint32_t code;
  };
  const Row rows[] = {
      {0, 0},
      {ENOENT, 2},
      {ENOTDIR, 3},
      {EACCES, 5},
      {EPERM, 5},
      {EISDIR, 5},
      {EMFILE, 4},
      {ENOMEM, 8},
      {EEXIST, 80},
      {EINVAL, 87},
      {EPIPE, 109},
      {ENOSPC, 112},
      {ENAMETOOLONG, 206},
      {ENOTEMPTY, 145},
      {EBUSY, 170},
      {ENOEXEC, 193},
      {EROFS, 19},
      {ECONNREFUSED, 10061},
      {ECONNRESET, 10054},
      {ETIMEDOUT, 10060},
      {EHOSTUNREACH, 10065},
      {ECANCELED, 1223},
  };
  // Several errno values can share one code; EACCES, EPERM and EISDIR all give 5. errno 0 maps to
  // code 0.
  for (const Row& r : rows) EXPECT_EQ(ErrorFromErrno(r.e), r.code) << "errno " << r.e;
  // Every non-zero code that errno maps to must also have its own text, not the numeric fallback.
  for (const Row& r : rows)
    if (r.code) {
      EXPECT_EQ(GetErrorText(r.code).rfind("Error code", 0), std::string::npos) << r.code;
    }
}

TEST(ErrorText, ErrnoWithoutCounterpartKeepsTheLibraryText) {
  TX_LINUX_ONLY("the Linux C library's errno texts");
  uint32_t code = ErrorFromErrno(ENOTRECOVERABLE);
  // An errno with no counterpart is ORed into ErrnoCodeBase, which keeps the errno recoverable
  // from the code. GetErrorText then shows the library's message for it, ending with a period as
  // expected here.
  EXPECT_EQ(code, ErrnoCodeBase | uint32_t(ENOTRECOVERABLE));
  EXPECT_EQ(GetErrorText(code), "State not recoverable.");
}

TEST(ErrorText, ExceptionMessages) {
  // A file exception's message is the path, a newline, then the code's text.
  EXPECT_EQ(CFileException(2, "/x/y.txt").Message(), "/x/y.txt\nThe system cannot find the file specified.");
  // With an extended error, the reply passed to the constructor is the whole message. Without a
  // reply (next check), the code's own text is used.
  EXPECT_EQ(CInternetException(err::InternetExtendedError, "530 Login incorrect.").Message(), "530 Login incorrect.");
  EXPECT_EQ(CInternetException(err::InternetCannotConnect).Message(),
            "A connection with the server could not be established");
}

}  // namespace tx
