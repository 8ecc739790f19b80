#pragma once
// Result of a step of a long operation. Success is any value with bit 15 set.
#include <cstdint>

namespace tx {

enum class OperationResult : uint32_t {
  ResultNone = 0,  // nothing more to report: the status line already says what happened
  ResultFailed = 1,
  ResultCanceled = 2,
  // The user passed over this file (No to a question, Skip): not posted, but not a failure.
  ResultSkipped = 3,
  ResultSucceeded = 0x8000,
};

constexpr bool Succeeded(OperationResult r) { return (static_cast<uint32_t>(r) & 0x8000) != 0; }

enum class PostMode { PostNew = 0, PostOpen = 1, Repost = 2 };

// The answer to "post this file anyway?": Skip passes over just this file, Cancel ends the run.
enum class PostAnyway { Post, Skip, Cancel };

// Why no further file of a run can go up over FTP: each would fail the same way, and trying
// again only repeats the message (and a refused login may lock the club out of its host).
// Untrusted: the server's certificate or host key was refused by the user.
enum class FtpStop { None, NoPassword, Unreachable, LoginRefused, Untrusted };

}  // namespace tx
