#include "WebServer/TestWebServer.h"

#include <json/json.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <stdexcept>

extern char** environ;

namespace TestSupport {
namespace {

std::string Compact(const Json::Value& value)
{
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    // Bodies are bytes, not always UTF-8 (Big5 replies): written as they
    // are, since the escaping form would first decode them as UTF-8.
    writer["emitUTF8"] = true;
    return Json::writeString(writer, value);
}

std::string ReadLine(FILE* in)
{
    std::string line;
    for (int c = fgetc(in); c != EOF && c != '\n'; c = fgetc(in)) line.push_back(static_cast<char>(c));
    return line;
}

} // namespace

TestWebServer::TestWebServer()
{
    int toChild[2];
    int fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) throw std::runtime_error("TestWebServer: pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    posix_spawn_file_actions_addclose(&actions, toChild[1]);
    posix_spawn_file_actions_addclose(&actions, fromChild[0]);
    const std::string program = WEB_SERVER_PROGRAM;
    const std::string cert = CaFile();
    const std::string key = WEB_SERVER_KEY;
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>("--cert"),
                               const_cast<char*>(cert.c_str()),    const_cast<char*>("--key"),
                               const_cast<char*>(key.c_str()),     nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(toChild[0]);
    close(fromChild[1]);
    if (spawned != 0) throw std::runtime_error("TestWebServer: cannot start " + program);
    m_pid = pid;
    m_toServer = fdopen(toChild[1], "w");
    m_fromServer = fdopen(fromChild[0], "r");
    std::istringstream ports(ReadLine(m_fromServer));
    std::string word;
    ports >> word >> m_httpPort >> m_httpsPort;
    if (word != "PORTS" || m_httpPort == 0) throw std::runtime_error("TestWebServer: no ports reported");
}

TestWebServer::~TestWebServer()
{
    if (m_toServer != nullptr) {
        fputs("{\"op\":\"quit\"}\n", m_toServer);
        fclose(m_toServer);
    }
    if (m_fromServer != nullptr) fclose(m_fromServer);
    if (m_pid > 0) {
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
}

std::string TestWebServer::Command(const std::string& line)
{
    fputs(line.c_str(), m_toServer);
    fputc('\n', m_toServer);
    fflush(m_toServer);
    return ReadLine(m_fromServer);
}

void TestWebServer::Route(const std::string& path, const std::vector<WebReply>& replies, const std::string& method,
                          bool prefix)
{
    Json::Value command;
    command["op"] = "route";
    command["path"] = path;
    command["method"] = method;
    command["prefix"] = prefix;
    Json::Value list(Json::arrayValue);
    for (const WebReply& reply : replies) {
        Json::Value r;
        r["status"] = reply.status;
        r["body"] = reply.body;
        if (!reply.bodyFile.empty()) r["bodyFile"] = reply.bodyFile;
        for (const auto& [name, value] : reply.headers) r["headers"][name] = value;
        r["fault"] = reply.fault;
        r["delayMs"] = reply.delayMs;
        r["chunkBytes"] = reply.chunkBytes;
        r["chunkDelayMs"] = reply.chunkDelayMs;
        if (!reply.service.empty()) {
            Json::CharReaderBuilder builder;
            std::string errors;
            std::istringstream in(reply.service);
            if (!Json::parseFromStream(builder, in, &r["service"], &errors))
                throw std::runtime_error("TestWebServer: service is not JSON: " + errors);
        }
        list.append(r);
    }
    command["replies"] = list;
    const std::string answer = Command(Compact(command));
    if (answer != "ok") throw std::runtime_error("TestWebServer: route refused: " + answer);
}

void TestWebServer::Clear()
{
    Command("{\"op\":\"clear\"}");
}

std::vector<WebRequest> TestWebServer::Requests()
{
    Json::Value list;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(Command("{\"op\":\"requests\"}"));
    std::vector<WebRequest> requests;
    if (!Json::parseFromStream(builder, in, &list, &errors)) return requests;
    for (const Json::Value& entry : list) {
        WebRequest request;
        request.method = entry["method"].asString();
        request.path = entry["path"].asString();
        request.query = entry["query"].asString();
        request.body = entry["body"].asString();
        request.tls = entry["tls"].asBool();
        for (const std::string& name : entry["headers"].getMemberNames()) {
            request.headers[name] = entry["headers"][name].asString();
        }
        requests.push_back(request);
    }
    return requests;
}

std::vector<WebRequest> TestWebServer::RequestsFor(const std::string& path)
{
    std::vector<WebRequest> matching;
    for (const WebRequest& request : Requests()) {
        if (request.path == path) matching.push_back(request);
    }
    return matching;
}

std::string TestWebServer::Url(const std::string& path, bool tls) const
{
    return std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(Port(tls)) + path;
}

std::string TestWebServer::CaFile()
{
    return WEB_SERVER_CERT;
}

} // namespace TestSupport
