/*
 * Carries requests to the page's fetch() and matches the answers to them by number. Send files the
 * callback in open_ under a fresh id; when the fetch settles, the script copies the answer into
 * the program's memory and calls vt_web_fetch_done, which reaches the backend through gFetch.
 * Complete then moves callback and response into the mailbox to wait for Deliver. The localStorage
 * helpers stand apart from this.
 */
#include "platform/web/Fetch.h"

#include <emscripten.h>

#include <cstdlib>
#include <utility>

namespace vt::web {

namespace {

// One backend per page; the answers find it here.
FetchHttp* gFetch = nullptr;

// The strings are read before this returns, so the pointers need only outlive the call. The timer
// is cleared in done, once the whole body is in, so the limit covers a slow body too.
EM_JS(void, vt_web_fetch, (int id, const char* method, const char* url, const char* body, const char* bearer,
                            int timeoutMs), {
    var ctrl = typeof AbortController !== "undefined" ? new AbortController() : null;
    var timer = setTimeout(function () { if (ctrl) ctrl.abort(); }, timeoutMs);
    var m = UTF8ToString(method);
    var headers = { "Accept": "application/json" };
    var b = UTF8ToString(bearer);
    if (b) headers["Authorization"] = "Bearer " + b;
    var opts = { method: m, headers: headers, signal: ctrl ? ctrl.signal : undefined, credentials: "omit" };
    if (m === "POST") {
        headers["Content-Type"] = "application/json";
        opts.body = UTF8ToString(body);
    }
    var done = function (status, bytes, error) {
        clearTimeout(timer);
        var p = 0, n = 0, e = 0;
        if (bytes && bytes.length) {
            n = bytes.length;
            p = _malloc(n);
            HEAPU8.set(bytes, p);
        }
        if (error) {
            var en = lengthBytesUTF8(error) + 1;
            e = _malloc(en);
            stringToUTF8(error, e, en);
        }
        // The copies are freed right after this call, so the receiver has to take its own. An
        // empty body arrives as null with length 0.
        Module._vt_web_fetch_done(id, status, p, n, e);
        if (p) _free(p);
        if (e) _free(e);
    };
    try {
        fetch(UTF8ToString(url), opts)
            .then(function (r) {
                // An HTTP error lands here too: a 404 is passed on with its status and body, and
                // no error text.
                return r.arrayBuffer().then(function (buf) { done(r.status, new Uint8Array(buf), null); });
            })
            .catch(function (err) { done(0, null, String((err && err.name) || "failed")); });
    } catch (err) {
        done(0, null, String((err && err.name) || "failed"));
    }
});

// The caller frees the result. A stored empty string comes back allocated, not null, so LocalGet
// can tell it from an absent value.
EM_JS(char*, vt_web_local_get, (const char* key), {
    var v = null;
    try { v = window.localStorage.getItem(UTF8ToString(key)); } catch (e) { v = null; }
    if (v === null) return 0;
    var n = lengthBytesUTF8(v) + 1, p = _malloc(n);
    stringToUTF8(v, p, n);
    return p;
});

EM_JS(int, vt_web_local_set, (const char* key, const char* value), {
    try {
        window.localStorage.setItem(UTF8ToString(key), UTF8ToString(value));
        return 1;
    } catch (e) {
        return 0;
    }
});

}  // namespace

FetchHttp::FetchHttp(std::string base) : base_(std::move(base)) { gFetch = this; }

FetchHttp::~FetchHttp() {
    if (gFetch == this) gFetch = nullptr;
}

void FetchHttp::Send(HttpRequest request, Done done) {
    const int id = next_++;
    // Filed before the fetch starts: if fetch() throws at once, the answer arrives inside the next
    // call and must find its id here.
    open_.emplace(id, std::move(done));
    vt_web_fetch(id, request.method.c_str(), (base_ + request.path).c_str(), request.body.c_str(),
                 request.bearer.c_str(), int(kHttpTotalSeconds * 1000));
}

void FetchHttp::Complete(int id, HttpResponse response) {
    auto it = open_.find(id);
    if (it == open_.end()) return;
    mailbox_.Post(std::move(it->second), std::move(response));
    open_.erase(it);
}

std::optional<std::string> LocalGet(const std::string& key) {
    char* v = vt_web_local_get(key.c_str());
    if (!v) return std::nullopt;
    std::string out(v);
    std::free(v);
    return out;
}

bool LocalSet(const std::string& key, const std::string& value) { return vt_web_local_set(key.c_str(), value.c_str()) != 0; }

}  // namespace vt::web

extern "C" EMSCRIPTEN_KEEPALIVE void vt_web_fetch_done(int id, int status, const unsigned char* bytes, int length,
                                                       const char* error) {
    if (!vt::web::gFetch) return;
    vt::HttpResponse r;
    r.status = status;
    if (error) r.error = error;
    if (bytes && length > 0) {
        // The body is dropped whole, not cut short, and status 0 makes it look like a failed
        // request.
        if (size_t(length) > vt::kHttpMaxBody) {
            r.status = 0;
            r.error = "answer too long";
        } else {
            r.body.assign(reinterpret_cast<const char*>(bytes), size_t(length));
        }
    }
    vt::web::gFetch->Complete(id, std::move(r));
}
