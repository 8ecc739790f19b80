#include "posting/PostScoreFile.h"

#include <fmt/printf.h>
#include <algorithm>
#include <filesystem>
#include <optional>

#include "log/Logfile.h"
#include "net/ReplyText.h"
#include "net/ftp/FtpListing.h"
#include "platform/AsciiText.h"
#include "platform/Errors.h"
#include "platform/FileUtil.h"
#include "platform/PathText.h"
#include "platform/Utf8Path.h"
#include "records/Setup.h"
#include "records/UploadHistory.h"
#include "scorefile/WirelessDialog.h"
#include "site/IndexData.h"
#include "status/Report.h"
#include "status/Services.h"
#include "status/StatusChannel.h"

namespace fs = std::filesystem;

namespace tx {

namespace {

// name without the extension of its file name part.
OperationResult PostToBridgeWebs(CPostContext& ctx, CScoreFile& record) {
  Services& svc = ctx.Svc;
  std::string pageName = record.GetFileName();
  // The service's reply to the file before must not stand while this one goes up.
  ctx.Hooks.FrontEnd->ClearPage();

  std::vector<CFormField> form;
  std::string password;
  // The run checked the password before its first file; the service refuses an empty one.
  if (!ctx.Hooks.Questions->GetFtpPassword(password)) return OperationResult::ResultFailed;
  form.push_back({"club", ctx.Setup.FtpUser});
  form.push_back({"type", "upload"});
  form.push_back({"password", password});
  std::fill(password.begin(), password.end(), '\0');
  password.clear();

  svc.Status.SendStatus("Getting ACBLscore score file");
  std::string data;
  if (record.IsDataLoaded() && !record.Data.empty())
    data.assign(reinterpret_cast<const char*>(record.Data.data()), size_t(record.Size));
  else if (uint32_t code = ReadWholeFile(PathFromUtf8(record.Path), data)) {
    ReportSystemError(svc, code, "PostScoreFile: ReadWholeFile");
    return OperationResult::ResultFailed;
  }
  form.push_back({"acblname", pageName});
  form.push_back({"acbldata", std::move(data), true});

  svc.Status.SendStatus("Getting wireless scoring system database file");
  std::string bwsPath = ctx.Hooks.Converter->GetBwsPath(record);
  std::string bws;
  uint32_t code = bwsPath.empty() ? err::FileNotFound : ReadWholeFile(PathFromUtf8(bwsPath), bws);
  while (code != 0 && ctx.Setup.AlertNoBws()) {
    std::string text = WirelessDatabaseProblem(record, GetErrorText(code));
    if (!ctx.Hooks.Questions->AskWirelessDatabase(code, text, bwsPath)) break;
    code = bwsPath.empty() ? err::FileNotFound : ReadWholeFile(PathFromUtf8(bwsPath), bws);
  }
  if (code != 0) {
    svc.Log.Printf("Unable to access BWS file=[%s]: %s\n", bwsPath, GetErrorText(code));
  } else {
    svc.Log.Printf("Uploading BWS file=[%s] %u bytes\n", bwsPath, bws.size());
    form.push_back({"bwsname", std::string(FileNamePart(bwsPath))});
    form.push_back({"bwsdata", std::move(bws), true});
  }

  svc.Status.SendStatus("Getting hand record file");
  if (!record.HandRecordPath.empty()) {
    std::string deal;
    if (uint32_t dealCode = ReadWholeFile(PathFromUtf8(record.HandRecordPath), deal)) {
      svc.Log.Printf("Unable to access hand record file=[%s]: %s\n", record.HandRecordPath, GetErrorText(dealCode));
    } else {
      svc.Log.Printf("Uploading hand record file=[%s] %d bytes\n", record.HandRecordPath, deal.size());
      form.push_back({"dealname", std::string(FileNamePart(record.HandRecordPath))});
      form.push_back({"dealdata", std::move(deal), true});
    }
  }

  std::string url = fmt::sprintf("http://%s", ctx.Setup.FtpServer);
  if (!ctx.Setup.FtpDirectory.empty()) url += fmt::sprintf("/%s", ctx.Setup.FtpDirectory);
  url += "/cgi-bin/upload/exchange.cgi";

  CFormPostOutcome outcome = ctx.Hooks.Site->PostForm(url, form, pageName);
  for (CFormField& field : form)
    if (field.Name == "password") std::fill(field.Value.begin(), field.Value.end(), '\0');
  if (!outcome.ReplyPath.empty()) ctx.Hooks.FrontEnd->Navigate("file://" + outcome.ReplyPath);
  if (!outcome.ErrorText.empty()) {
    svc.Log.LogLastStatus();
    svc.Log.Printf("Error=[%s]\n", outcome.ErrorText);
    // The service gives its reason in the reply page; a status code alone tells the scorer
    // nothing (and the terminal has no browser view to show the page).
    std::string reply, reason;
    if (!outcome.ReplyPath.empty() && ReadWholeFile(PathFromUtf8(outcome.ReplyPath), reply, 1 << 20) == 0)
      reason = HtmlReplyText(reply);
    if (reason.empty()) {
      ShowMessage(svc, outcome.ErrorText, MbIcon::Error);
    } else {
      std::string logged = reason;
      for (size_t at; (at = logged.find("\r\n")) != std::string::npos;) logged.replace(at, 2, " / ");
      svc.Log.Printf("Reply=[%s]\n", logged);
      ShowMessage(svc,
                  fmt::sprintf("The BridgeWebs service did not accept %s. Its reply:\r\n%s\r\n\r\n(%s)", pageName,
                               reason, outcome.ErrorText),
                  MbIcon::Error);
    }
    return OperationResult::ResultFailed;
  }
  if (outcome.Canceled) return OperationResult::ResultNone;
  return OperationResult::ResultSucceeded;
}

OperationResult UploadToWebsite(CPostContext& ctx, CScoreFile& record, IFtpUploader& worker, CTemplateFile& templ) {
  Services& svc = ctx.Svc;
  const std::string pageName = templ.OutputName;
  ctx.Hooks.FrontEnd->Navigate("file://" + templ.StagingPath);
  // One login serves the run: a connection the last file left open is still in the score file
  // folder. A failed file closes it, so the next starts from a clean login.
  auto fail = [&worker] {
    worker.Disconnect();
    return OperationResult::ResultFailed;
  };
  if (!worker.IsConnected()) {
    if (!worker.Login()) return OperationResult::ResultFailed;
    if (!ctx.Setup.WebsiteScoreFileDirectory.empty() &&
        !worker.SetCurrentDirectory(ctx.Setup.WebsiteScoreFileDirectory))
      return fail();
  }

  // A copy: the entry is replaced after the posting, and the old names are what we remove.
  std::optional<CScoreFile> earlier;
  if (CScoreFile* entry = FindIndexEntry(ctx.Setup.IndexData, pageName)) earlier = *entry;

  // Every file goes up under a temporary name first; only when all have arrived are they
  // renamed over the old ones, the page last, so a failure or a cancel leaves the page that
  // was live and its files as they were.
  std::string pdfRemote, handRemote;
  if (ctx.Setup.LinkPdfHandRecords() && !record.PdfPath.empty()) {
    pdfRemote = record.GetRelatedName(".pdf");
    if (!worker.StageFile(record.PdfPath, pdfRemote)) return fail();
  }
  if (!record.HandRecordPath.empty()) {
    handRemote = record.GetHandRecordUploadName();
    if (!worker.StageFile(record.HandRecordPath, handRemote)) return fail();
  }
  if (!UploadPage(worker, templ.StagingPath, record.HtmlPath, pageName)) return fail();
  if (!worker.CommitStaged()) return fail();
  const char* uploaded = ctx.State.Preview ? "Would upload" : "Uploaded";
  svc.Log.Printf("%s results web page=[%s]->[%s]\n", uploaded, templ.StagingPath, pageName);
  if (!pdfRemote.empty()) {
    record.SetPdfUploaded(true);
    svc.Log.Printf("%s PDF hand record file=[%s]->[%s]\n", uploaded, record.PdfPath, pdfRemote);
  }
  if (!handRemote.empty()) {
    record.SetHandRecordUploaded(true);
    svc.Log.Printf("%s computer hand record file=[%s]->[%s]\n", uploaded, record.HandRecordPath, handRemote);
  }

  // What the new page superseded goes only now (failures are only logged). A name the new
  // posting stored again is its new file and stays.
  if (earlier) {
    auto sameRemote = [](const std::string& a, const std::string& b) {
      std::string x = a, y = b;
      std::replace(x.begin(), x.end(), '\\', '/');
      std::replace(y.begin(), y.end(), '\\', '/');
      return EqualNoCase(x, y);
    };
    auto stored = [&](const std::string& name) {
      return sameRemote(name, pageName) || (!pdfRemote.empty() && sameRemote(name, pdfRemote)) ||
             (!handRemote.empty() && sameRemote(name, handRemote));
    };
    // Index data may come from a server's listing: only files inside the score file folder go.
    auto remove = [&](const std::string& name, bool folder) {
      if (!IsPlainRelativePath(name))
        svc.Log.Printf("Remove=[%s] refused: not a file inside the score file folder\n", PrintableName(name));
      else if (folder)
        worker.RemoveFolder(name);
      else
        worker.RemoveFile(name);
    };
    if (!earlier->WebPageName.empty() && !stored(earlier->WebPageName)) {
      remove(earlier->WebPageName, false);
      std::string folder = WithoutExtension(earlier->WebPageName) + "_files";
      if (!sameRemote(folder, WithoutExtension(pageName) + "_files")) remove(folder, true);
    }
    if (earlier->IsPdfUploaded() && !stored(earlier->GetRelatedName(".pdf")))
      remove(earlier->GetRelatedName(".pdf"), false);
    if (earlier->IsHandRecordUploaded() && !earlier->HandRecordPath.empty() &&
        !stored(earlier->GetHandRecordUploadName()))
      remove(earlier->GetHandRecordUploadName(), false);
  }
  ctx.Index.MarkMonthChanged(record);

  std::string url = ctx.Setup.WebsiteUrl;
  AppendUrlPath(url, ctx.Setup.WebsiteScoreFileDirectory);
  AppendUrlPath(url, pageName);
  ctx.Hooks.FrontEnd->Navigate(url);
  return OperationResult::ResultSucceeded;
}

}  // namespace

void AppendUrlPath(std::string& url, std::string_view component) {
  if (component.empty()) return;
  std::string part(component);
  for (char& c : part)
    if (c == '\\') c = '/';
  if (!url.empty() && url.back() != '/') url += '/';
  url += part;
}

bool UploadPage(IFtpUploader& worker, const std::string& localPage, const std::string& htmlPath,
                const std::string& remoteName) {
  // The companion files are staged before the page, so they are in place when it appears.
  std::string extension(ExtensionOf(htmlPath));
  fs::path folder = PathFromUtf8(WithoutExtension(htmlPath) + "_files");
  std::error_code ec;
  if ((EqualNoCase(extension, ".htm") || EqualNoCase(extension, ".html")) && fs::is_directory(folder, ec)) {
    std::string remoteFolder = WithoutExtension(remoteName) + "_files";
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
      if (entry.is_directory(ec)) continue;
      if (!worker.StageFile(Utf8FromPath(entry.path()), remoteFolder + "\\" + Utf8FromPath(entry.path().filename())))
        return false;
    }
  }
  return worker.StageFile(localPage, remoteName);
}

OperationResult PostScoreFile(CPostContext& ctx, CScoreFile& record, IFtpUploader& worker, CTemplateFile* templ) {
  Services& svc = ctx.Svc;
  if (!svc.Status.StatusPrintf("Posting score file '%s'", record.GetFileName())) return OperationResult::ResultNone;
  svc.Log.Printf("Posting score file=[%s] %u bytes\n", record.Path, record.Size);

  bool bridgeWebs = ctx.Setup.IsBridgeWebs();
  if (bridgeWebs) {
    const CScoreFile* previous = nullptr;
    PostedState state = IsPosted(record, &previous, &ctx.State.PostedScoreFiles, ctx.History);
    std::string message;
    if (state == PostedState::PostedBefore && previous)
      message =
          fmt::sprintf("A score file has been posted previously to the website.\r\n\r\nScore file: %s\r\nPosted: %s",
                       record.Path, previous->GetPostedText());
    PostAnyway answer = ctx.Hooks.Questions->AskPostAnyway(record, message);
    if (answer == PostAnyway::Skip) return OperationResult::ResultSkipped;
    if (answer == PostAnyway::Cancel) return OperationResult::ResultCanceled;
    record.SetPosted(record.GetFileName(), 0);
    ctx.State.PostedScoreFiles.push_back(&record);
  } else {
    if (!templ) return OperationResult::ResultFailed;
    OperationResult r = templ->Parse(false, &record);
    if (r != OperationResult::ResultSucceeded) return r;
    svc.Status.StatusPrintf("Dealwright is processing score file '%s'", record.GetFileName());
    switch (ctx.Hooks.Converter->CreateWebFiles(record)) {
      case WebFilesResult::Made: break;
      // Without a converter the page shows the score file's text; the summary counts these.
      case WebFilesResult::NotInstalled: ++ctx.State.PlainText; break;
      case WebFilesResult::Failed: return OperationResult::ResultFailed;
      case WebFilesResult::Canceled: return OperationResult::ResultNone;
    }
    r = templ->Parse(true, &record);
    if (r != OperationResult::ResultSucceeded) return r;
  }

  if (!svc.Status.SendStatus("Upload pending")) return OperationResult::ResultNone;
  return bridgeWebs ? PostToBridgeWebs(ctx, record) : UploadToWebsite(ctx, record, worker, *templ);
}

}  // namespace tx
