#pragma once
// What a preview of a posting run found it would do: the run goes through its own code with
// roles that record instead of write (Wiring.cpp), and this is what they recorded.
#include <string>
#include <vector>

namespace tx {

struct CPreviewReport {
  // Whether the file is on the server now, as the preview's read of the server found it.
  enum class OnServer { No, Yes, Unknown };

  struct Upload {
    std::string Local;   // the file on this computer
    std::string Remote;  // relative to the folder the FTP login ends in, "/" separated
    std::string Copy;    // the copy kept in the preview folder; empty when none was made
    OnServer Replaces = OnServer::Unknown;
    bool IndexPage = false;
  };
  struct Removal {
    std::string Remote;
    bool Folder = false;
    OnServer Exists = OnServer::Unknown;
  };

  // Where the merged pages are kept under their remote paths, for the scorer to open.
  std::string Folder;
  std::vector<Upload> Uploads;
  std::vector<Removal> Removals;
  // Each question the run put, with the answer it got.
  std::vector<std::string> Questions;
  // False when the server's files could not be listed: replacements are then unknown.
  bool ServerRead = false;

  // The listing as text lines, and as a page with links to the kept copies.
  std::vector<std::string> Lines() const;
  std::string Html() const;
};

}  // namespace tx
