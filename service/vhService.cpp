/*
 * Assembles the service from its parts. SImpl owns the configuration, folder storage, mailer, call
 * handlers and TLS server, built in that member order, and the constructor installs the routes and
 * limits on the server. A POST flows through document parsing into CvhServiceCalls::Answer. The
 * server's own refusals and thrown exceptions still answer with a document. Bind must come before
 * Run, which blocks until Stop.
 */
#include "service/vhService.h"

#include <httplib.h>
#include <wx/filename.h>

#include <stdexcept>

#include "service/vhFolderStorage.h"
#include "service/vhMailer.h"
#include "service/vhServiceCalls.h"
#include "sync/vhWebProtocol.h"

namespace {
std::string ErrorDocument(const std::string& sMess)
{
    // Uses the same answer shape as the calls (Status bad plus Mess), so a program reads a refusal
    // the same way wherever it arose.
    Strata::CTcpDataTreeObj oAnswer(false);
    oAnswer.SetChildText("Status", vhWeb::kBad);
    oAnswer.SetChildText("Mess", sMess);
    return g_f_Web_AnswerBytes(oAnswer);
}

void MakeDir(const std::string& sDir)
{
    const wxString s = wxString::FromUTF8(sDir);
    if (!wxFileName::DirExists(s) && !wxFileName::Mkdir(s, 0700, wxPATH_MKDIR_FULL))
        throw std::runtime_error("Can not create folder " + sDir);
}
}  // namespace

struct CvhService::SImpl {
    explicit SImpl(const SvhServiceConfig& o)
        : oConfig(o),
          oStorage((MakeDir(o.sDataDir), o.sDataDir)),
          oMailer(o.sDataDir + "/outbox", o.sMailCommand),
          oCalls(oStorage, oMailer, o, o.sDataDir + "/releases"),
          oServer(o.sCertFile.c_str(), o.sKeyFile.c_str())
    {
        // Created so that the release reads find a folder even when nothing is published.
        MakeDir(o.sDataDir + "/releases");
    }

    SvhServiceConfig oConfig;
    CvhFolderStorage oStorage;
    CvhMailer oMailer;
    CvhServiceCalls oCalls;
    httplib::SSLServer oServer;
};

CvhService::CvhService(const SvhServiceConfig& oConfig) : m_p(std::make_unique<SImpl>(oConfig))
{
    httplib::SSLServer& s = m_p->oServer;
    if (!s.is_valid())
        throw std::runtime_error("Can not use the certificate '" + oConfig.sCertFile +
                                 "' with the key '" + oConfig.sKeyFile + "'");
    const int nThreads = oConfig.nThreads;
    // Connections are handled on a pool with the configured thread count, which bounds how many
    // calls run at once.
    s.new_task_queue = [nThreads] {
        return new httplib::ThreadPool(static_cast<size_t>(nThreads));
    };
    s.set_payload_max_length(oConfig.nMaxBody);
    s.set_read_timeout(30, 0);
    s.set_write_timeout(60, 0);

    // A compressed body would unpack past the body limit: only plain bodies are taken.
    s.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        if (!req.has_header("Content-Encoding"))
            return httplib::Server::HandlerResponse::Unhandled;
        res.status = 415;
        res.set_content(ErrorDocument("Compressed requests are not accepted"), vhWeb::kContentType);
        return httplib::Server::HandlerResponse::Handled;
    });

    // The handlers keep a plain pointer to SImpl, which lives as long as this CvhService and its
    // server.
    SImpl* p = m_p.get();
    s.Post(std::string("/") + vhWeb::kEndpoint,
           [p](const httplib::Request& req, httplib::Response& res) {
               Strata::CTcpDataTreeObj oRequest(false);
               try {
                   g_f_Web_ReadDocument(req.body.data(), req.body.size(), p->oConfig.nMaxDocument,
                                        &oRequest);
               } catch (const std::exception&) {
                   // An unreadable body gets a refusal document, and no call runs.
                   res.set_content(ErrorDocument("Bad request document"), vhWeb::kContentType);
                   return;
               }
               Strata::CTcpDataTreeObj oAnswer(false);
               p->oCalls.Answer(oRequest, req.remote_addr, &oAnswer);
               res.set_content(g_f_Web_AnswerBytes(oAnswer), vhWeb::kContentType);
           });
    s.Get(std::string("/") + vhWeb::kVersionFile,
          [p](const httplib::Request&, httplib::Response& res) {
              const std::string sText = p->oCalls.VersionText();
              if (sText.empty()) {
                  res.status = 404;
                  return;
              }
              res.set_content(sText, "text/plain");
          });
    // Refusals of the server itself (a body over the limit, an unknown path) still answer
    // with a document the program can read.
    s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // A response that already has a body keeps it; only the server's own empty refusals get a
        // document.
        if (!res.body.empty())
            return;
        const std::string sMess = res.status == 413   ? "Request too large"
                                  : res.status == 404 ? "Not found"
                                                      : "Bad request";
        res.set_content(ErrorDocument(sMess), vhWeb::kContentType);
    });
    s.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
            res.status = 500;
            res.set_content(ErrorDocument("The service could not complete the call"),
                            vhWeb::kContentType);
        });
}

CvhService::~CvhService() = default;

int CvhService::Bind()
{
    httplib::SSLServer& s = m_p->oServer;
    const std::string& sHost = m_p->oConfig.sHost;
    int nPort = m_p->oConfig.nPort;
    // Port 0 asks the system for any free port. bind_to_any_port returns that port, or a value not
    // above 0 on failure, which the check below turns into an error.
    if (nPort == 0)
        nPort = s.bind_to_any_port(sHost);
    else if (!s.bind_to_port(sHost, nPort))
        nPort = -1;
    if (nPort <= 0)
        throw std::runtime_error("Can not listen on " + sHost + ":" +
                                 std::to_string(m_p->oConfig.nPort));
    return nPort;
}

bool CvhService::Run()
{
    return m_p->oServer.listen_after_bind();
}

void CvhService::Stop()
{
    m_p->oServer.stop();
}
