// HTTP(S) test server on loopback, run as its own process by the tests.
//
//   WebServer [--cert cert.pem --key key.pem]
//
// It binds 127.0.0.1 on ports it picks and prints "PORTS <http> <https>"
// (0 for https without a certificate). Then it reads one JSON command per
// line on standard input and answers one line on standard output:
//   {"op":"route","path":"/a","method":"GET","prefix":false,"replies":[...]}
//   {"op":"requests"}   -> a JSON array of every request seen, in order
//   {"op":"clear"}      -> routes and records dropped
//   {"op":"quit"}
// A route's replies are used in order, the last one for every later hit.
// A reply: {"status":200,"body":"text","bodyFile":"/path","headers":{...},
// "fault":"drop"|"stall"|"truncate","delayMs":0,"chunkBytes":0,"chunkDelayMs":0}.
// A request that matches no route gets 404. End of input ends the process.
//
// A reply may instead name a login web service that answers from what the
// request carries: {"service":{"kind":...}} (see Service below).

#include <iconv.h>
#include <json/json.h>
#include <unistd.h>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

struct Route {
    std::string method; // empty: any
    std::string path;
    bool prefix = false;
    std::vector<Json::Value> replies;
    size_t hits = 0;
};

std::mutex g_mutex;
std::vector<Route> g_routes;
Json::Value g_requests(Json::arrayValue);

// Later routes win, so a test can override what an earlier one set up.
bool TakeReply(const std::string& method, const std::string& path, Json::Value& reply)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    for (auto route = g_routes.rbegin(); route != g_routes.rend(); ++route) {
        if (!route->method.empty() && route->method != method) continue;
        const bool match = route->prefix ? path.compare(0, route->path.size(), route->path) == 0 : path == route->path;
        if (!match || route->replies.empty()) continue;
        const size_t index = std::min(route->hits, route->replies.size() - 1);
        ++route->hits;
        reply = route->replies[index];
        return true;
    }
    return false;
}

void Record(const http::request<http::string_body>& request, bool tls)
{
    Json::Value entry;
    const std::string target(request.target());
    const size_t question = target.find('?');
    entry["method"] = std::string(request.method_string());
    entry["path"] = target.substr(0, question);
    entry["query"] = question == std::string::npos ? "" : target.substr(question + 1);
    entry["tls"] = tls;
    Json::Value headers(Json::objectValue);
    for (const auto& field : request) {
        headers[std::string(field.name_string())] = std::string(field.value());
    }
    entry["headers"] = headers;
    entry["body"] = request.body();
    std::lock_guard<std::mutex> lock(g_mutex);
    g_requests.append(entry);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Pause(int ms)
{
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// ---- login web services
//
// A reply {"service":{...}} is computed from the request:
//   "exchange"  a token exchange or check: the proof is the form field (POST)
//               or query value (GET) named "proof"; an empty or unknown proof
//               is refused with "refusal" (default "-99"); a proof listed in
//               "codes" answers its login code; one in "newAccounts" answers
//               "0" with the session cookie "cookie" (a Set-Cookie line).
//   "register"  a social registration: a Cookie header holding "cookie"
//               answers <REGISTER><LC>code</LC></REGISTER>, else a MESSAGE.
//   "member"    a member registration form: an empty id, or a password that
//               differs from its check, answers STATE -2; an id in "taken"
//               STATE 1; else STATE 0 with the e-mail as the MESSAGE.
//   "nickname"  a nickname form, addressed with a non-empty query value "lc"
//               (equal to "code" when set; else STATE -3); STATE 0 and "avatar <n>".
//   "random"    a random nickname: {"strNickname":...} in Big5 ("nickname", UTF-8).
// Values are read URL-decoded, as a service reads them.

std::string UrlDecoded(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out.push_back(' ');
        } else if (text[i] == '%' && i + 2 < text.size() && isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                   isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::map<std::string, std::string> FormValues(const std::string& text)
{
    std::map<std::string, std::string> values;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('&', start);
        if (end == std::string::npos) end = text.size();
        const std::string pair = text.substr(start, end - start);
        const size_t equals = pair.find('=');
        if (!pair.empty()) {
            values[UrlDecoded(pair.substr(0, equals))] =
                equals == std::string::npos ? std::string() : UrlDecoded(pair.substr(equals + 1));
        }
        start = end + 1;
    }
    return values;
}

std::string XmlEscaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

std::string ToBig5(const std::string& utf8)
{
    iconv_t converter = iconv_open("CP950", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) return std::string();
    std::string in(utf8);
    std::string out(in.size() * 2 + 4, '\0');
    char* inPointer = in.data();
    char* outPointer = out.data();
    size_t inLeft = in.size();
    size_t outLeft = out.size();
    iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
    iconv_close(converter);
    out.resize(out.size() - outLeft);
    return out;
}

bool Contains(const Json::Value& list, const std::string& value)
{
    for (const Json::Value& item : list)
        if (item.asString() == value) return true;
    return false;
}

std::string Result(const std::string& state, const std::string& message)
{
    return "<RESULT><STATE>" + state + "</STATE><MESSAGE>" + XmlEscaped(message) + "</MESSAGE></RESULT>";
}

Json::Value Service(const Json::Value& service, const http::request<http::string_body>& request)
{
    const std::string target(request.target());
    const size_t question = target.find('?');
    const std::map<std::string, std::string> query =
        FormValues(question == std::string::npos ? std::string() : target.substr(question + 1));
    const std::map<std::string, std::string> form = FormValues(request.body());
    auto field = [](const std::map<std::string, std::string>& values, const std::string& name) {
        auto found = values.find(name);
        return found == values.end() ? std::string() : found->second;
    };
    const std::string kind = service.get("kind", "").asString();
    Json::Value reply;
    reply["status"] = 200;
    if (kind == "exchange") {
        const std::string name = service.get("proof", "").asString();
        const std::string proof = request.method() == http::verb::post ? field(form, name) : field(query, name);
        const Json::Value& codes = service["codes"];
        reply["body"] = service.get("refusal", "-99").asString();
        if (proof.empty()) return reply;
        if (codes.isObject() && codes.isMember(proof)) {
            reply["body"] = codes[proof].asString();
        } else if (Contains(service["newAccounts"], proof)) {
            reply["body"] = "0";
            reply["headers"]["Set-Cookie"] = service.get("cookie", "").asString() + "; Path=/; HttpOnly";
        }
    } else if (kind == "register") {
        const auto cookie = request.find(http::field::cookie);
        const std::string sent = cookie == request.end() ? std::string() : std::string(cookie->value());
        const std::string wanted = service.get("cookie", "").asString();
        reply["body"] = !wanted.empty() && sent.find(wanted) != std::string::npos
                            ? "<REGISTER><LC>" + service.get("code", "").asString() + "</LC></REGISTER>"
                            : "<REGISTER><MESSAGE>no session</MESSAGE></REGISTER>";
    } else if (kind == "member") {
        const std::string id = field(form, "f_strID");
        if (id.empty() || field(form, "f_strPasswordTemp").empty() ||
            field(form, "f_strPasswordTemp") != field(form, "f_strPasswordTempCheck")) {
            reply["body"] = Result("-2", "bad form");
        } else if (Contains(service["taken"], id)) {
            reply["body"] = Result("1", "taken");
        } else {
            reply["body"] = Result("0", field(form, "f_strRegisterEMail"));
        }
    } else if (kind == "nickname") {
        const std::string code = service.get("code", "").asString();
        const std::string lc = field(query, "lc");
        reply["body"] = lc.empty() || (!code.empty() && lc != code)
                            ? Result("-3", "no login")
                            : Result("0", "avatar " + field(form, "f_nAvatraNo"));
    } else if (kind == "random") {
        reply["body"] = "{\"strNickname\":\"" + ToBig5(service.get("nickname", "").asString()) + "\"}";
    } else {
        reply["status"] = 500;
        reply["body"] = "unknown service";
    }
    return reply;
}

// Answers one request; false when the connection must close.
template <class Stream>
bool Answer(Stream& stream, const http::request<http::string_body>& request)
{
    const std::string target(request.target());
    const std::string path = target.substr(0, target.find('?'));
    Json::Value reply;
    if (!TakeReply(std::string(request.method_string()), path, reply)) {
        reply["status"] = 404;
        reply["body"] = "not found";
    }
    if (reply.isMember("service")) reply = Service(reply["service"], request);
    Pause(reply.get("delayMs", 0).asInt());
    const std::string fault = reply.get("fault", "").asString();
    if (fault == "drop") return false;
    if (fault == "stall") {
        // Holds the connection open without a byte until the peer gives up.
        beast::error_code ec;
        char byte;
        asio::read(stream, asio::buffer(&byte, 1), ec);
        return false;
    }
    std::string body =
        reply.isMember("bodyFile") ? ReadFile(reply["bodyFile"].asString()) : reply.get("body", "").asString();

    std::ostringstream head;
    const int status = reply.get("status", 200).asInt();
    head << "HTTP/1.1 " << status << " " << http::obsolete_reason(static_cast<http::status>(status)) << "\r\n";
    head << "Content-Length: " << body.size() << "\r\n";
    const Json::Value& headers = reply["headers"];
    if (headers.isObject()) {
        for (const std::string& name : headers.getMemberNames())
            head << name << ": " << headers[name].asString() << "\r\n";
    }
    head << "\r\n";
    beast::error_code ec;
    asio::write(stream, asio::buffer(head.str()), ec);
    if (ec) return false;
    if (fault == "truncate") body.resize(body.size() / 2);
    const size_t chunk = reply.get("chunkBytes", 0).asUInt();
    const int chunkDelay = reply.get("chunkDelayMs", 0).asInt();
    for (size_t sent = 0; sent < body.size() && !ec;) {
        const size_t n = chunk == 0 ? body.size() - sent : std::min(chunk, body.size() - sent);
        asio::write(stream, asio::buffer(body.data() + sent, n), ec);
        sent += n;
        if (sent < body.size()) Pause(chunkDelay);
    }
    return !ec && fault != "truncate" && request.keep_alive();
}

template <class Stream>
void Serve(Stream& stream, bool tls)
{
    beast::flat_buffer buffer;
    for (;;) {
        http::request_parser<http::string_body> parser;
        parser.body_limit(64 * 1024 * 1024);
        beast::error_code ec;
        http::read(stream, buffer, parser, ec);
        if (ec) return;
        Record(parser.get(), tls);
        if (!Answer(stream, parser.get())) return;
    }
}

void Accept(tcp::acceptor& acceptor, asio::ssl::context* tls)
{
    for (;;) {
        tcp::socket socket(acceptor.get_executor());
        beast::error_code ec;
        acceptor.accept(socket, ec);
        if (ec) continue;
        // Head and body leave in separate writes: without this, Nagle's
        // algorithm and the peer's delayed acknowledgement stall each reply.
        socket.set_option(tcp::no_delay(true), ec);
        std::thread([socket = std::move(socket), tls]() mutable {
            if (tls == nullptr) {
                Serve(socket, false);
                beast::error_code ignored;
                socket.shutdown(tcp::socket::shutdown_both, ignored);
                return;
            }
            asio::ssl::stream<tcp::socket> stream(std::move(socket), *tls);
            beast::error_code ec;
            stream.handshake(asio::ssl::stream_base::server, ec);
            if (!ec) Serve(stream, true);
            stream.next_layer().shutdown(tcp::socket::shutdown_both, ec);
        }).detach();
    }
}

std::string Command(const std::string& line)
{
    Json::Value command;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream in(line);
    if (!Json::parseFromStream(builder, in, &command, &errors) || !command.isObject()) return "error bad command";
    const std::string op = command.get("op", "").asString();
    std::lock_guard<std::mutex> lock(g_mutex);
    if (op == "route") {
        Route route;
        route.method = command.get("method", "").asString();
        route.path = command.get("path", "").asString();
        route.prefix = command.get("prefix", false).asBool();
        for (const Json::Value& reply : command["replies"]) route.replies.push_back(reply);
        if (route.replies.empty()) return "error route without replies";
        g_routes.push_back(route);
        return "ok";
    }
    if (op == "requests") {
        Json::StreamWriterBuilder writer;
        writer["indentation"] = "";
        writer["emitUTF8"] = true; // request bodies as their bytes, UTF-8 or not
        return Json::writeString(writer, g_requests);
    }
    if (op == "clear") {
        g_routes.clear();
        g_requests = Json::Value(Json::arrayValue);
        return "ok";
    }
    return "error unknown op";
}

} // namespace

int main(int argc, char** argv)
{
    std::string cert;
    std::string key;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--cert") cert = argv[i + 1];
        if (flag == "--key") key = argv[i + 1];
    }
    asio::io_context io;
    const tcp::endpoint loopback(asio::ip::make_address("127.0.0.1"), 0);
    tcp::acceptor plain(io, loopback);
    std::unique_ptr<tcp::acceptor> secure;
    asio::ssl::context tls(asio::ssl::context::tls_server);
    if (!cert.empty()) {
        tls.use_certificate_chain_file(cert);
        tls.use_private_key_file(key, asio::ssl::context::pem);
        secure = std::make_unique<tcp::acceptor>(io, loopback);
    }
    std::thread([&] { Accept(plain, nullptr); }).detach();
    if (secure) std::thread([&] { Accept(*secure, &tls); }).detach();
    std::cout << "PORTS " << plain.local_endpoint().port() << " " << (secure ? secure->local_endpoint().port() : 0)
              << std::endl;

    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.find("\"quit\"") != std::string::npos) break;
        std::cout << Command(line) << std::endl;
    }
    std::cout.flush();
    // Connection threads may be stalled on purpose: leave without joining them.
    _exit(0);
}
