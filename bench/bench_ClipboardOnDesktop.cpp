// The clipboard history as a user who copies fast feels it, on a running Kestrova
// (bench/clipboard_desktop.sh sets up the desktop and starts it):
//   Idle:      Kestrova's wake-ups and CPU time over a quiet minute (/proc/PID/task/*/schedstat);
//   CopyBurst: this program copies texts at a fixed interval as a real clipboard owner (it
//              answers Kestrova's requests itself) and counts how many reach the history, and
//              how long each takes from the copy to its row in the store (read every 2 ms
//              while copies are awaited: a commit's last step, the WAL index, is a shared
//              memory write that inotify never reports).
#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <xcb/xcb.h>

#include <dirent.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

std::string env(const char *name)
{
    const char *value = std::getenv(name);
    return value ? value : "";
}

// A clipboard owner that answers TARGETS and UTF8_STRING at once.
class Owner
{
public:
    Owner()
    {
        m_c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_c))
            return;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        m_window = xcb_generate_id(m_c);
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        m_clipboard = atom("CLIPBOARD");
        m_targets = atom("TARGETS");
        m_utf8 = atom("UTF8_STRING");
        m_ok = true;
    }
    ~Owner()
    {
        if (m_c)
            xcb_disconnect(m_c);
    }
    bool ok() const { return m_ok; }
    int fd() const { return xcb_get_file_descriptor(m_c); }

    void take(const std::string &text)
    {
        m_text = text;
        xcb_set_selection_owner(m_c, m_window, m_clipboard, XCB_CURRENT_TIME);
        xcb_flush(m_c);
    }

    void serve()
    {
        while (xcb_generic_event_t *raw = xcb_poll_for_event(m_c)) {
            const Reply<xcb_generic_event_t> event(raw, &std::free);
            if ((event->response_type & 0x7f) != XCB_SELECTION_REQUEST)
                continue;
            const auto &request = *reinterpret_cast<xcb_selection_request_event_t *>(event.get());
            xcb_atom_t property = request.property ? request.property : request.target;
            if (request.target == m_targets) {
                const xcb_atom_t list[] = {m_targets, m_utf8};
                xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32, 2, list);
            } else if (request.target == m_utf8) {
                xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, request.requestor, property, m_utf8, 8,
                                    uint32_t(m_text.size()), m_text.data());
            } else {
                property = XCB_NONE;
            }
            xcb_selection_notify_event_t notify{};
            notify.response_type = XCB_SELECTION_NOTIFY;
            notify.time = request.time;
            notify.requestor = request.requestor;
            notify.selection = request.selection;
            notify.target = request.target;
            notify.property = property;
            xcb_send_event(m_c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&notify));
        }
        xcb_flush(m_c);
    }

private:
    xcb_atom_t atom(const char *name)
    {
        const Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(std::strlen(name)), name), nullptr), &std::free);
        return reply ? reply->atom : XCB_NONE;
    }

    xcb_connection_t *m_c = nullptr;
    xcb_window_t m_window = 0;
    xcb_atom_t m_clipboard = 0, m_targets = 0, m_utf8 = 0;
    std::string m_text;
    bool m_ok = false;
};

// The history store.
class History
{
public:
    explicit History(const std::string &folder)
    {
        const std::string path = folder + "/clips.sqlite";
        sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READONLY, nullptr);
    }
    ~History() { sqlite3_close(m_db); }
    // The newest contents, newest first.
    std::vector<std::string> newest(int count) const
    {
        std::vector<std::string> out;
        sqlite3_stmt *statement = nullptr;
        const char *sql = "SELECT c.content FROM Clip AS c JOIN ClipPosition AS p USING (pk) ORDER BY p.position LIMIT ?";
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
            return out;
        sqlite3_bind_int(statement, 1, count);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
            out.emplace_back(text ? text : "");
        }
        sqlite3_finalize(statement);
        return out;
    }

private:
    sqlite3 *m_db = nullptr;
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

// Copies state.range(1) texts state.range(0) ms apart.
void BM_CopyBurst(benchmark::State &state)
{
    const int interval = int(state.range(0));
    const int copies = int(state.range(1));
    Owner owner;
    History history(env("KESTROVA_DATA_DIR"));
    if (!owner.ok()) {
        state.SkipWithError("no X display");
        return;
    }
    static int burst = 0;
    for (auto _ : state) {
        ++burst;
        std::map<std::string, Clock::time_point> pending;
        std::vector<double> latencies;
        std::vector<std::string> order;
        const auto look = [&] {
            if (pending.empty())
                return;
            const Clock::time_point now = Clock::now();
            const std::vector<std::string> newest = history.newest(40);
            for (auto it = newest.rbegin(); it != newest.rend(); ++it) {
                const auto found = pending.find(*it);
                if (found == pending.end())
                    continue;
                latencies.push_back(std::chrono::duration<double, std::milli>(now - found->second).count());
                order.push_back(*it);
                pending.erase(found);
            }
        };
        std::vector<std::string> texts;
        Clock::time_point next = Clock::now();
        Clock::time_point end = next + std::chrono::milliseconds(interval * copies + 2000);
        int made = 0;
        while (Clock::now() < end && (made < copies || !pending.empty())) {
            if (made < copies && Clock::now() >= next) {
                texts.push_back("burst " + std::to_string(burst) + " copy " + std::to_string(made + 1));
                pending[texts.back()] = Clock::now();
                owner.take(texts.back());
                ++made;
                next += std::chrono::milliseconds(interval);
            }
            pollfd fds[1] = {{owner.fd(), POLLIN, 0}};
            const auto until = made < copies ? next : end;
            const long left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            poll(fds, 1, int(std::clamp<long>(left, 0, pending.empty() ? left : 2)));
            owner.serve();
            look();
        }
        std::vector<std::string> expectedOrder;
        for (const std::string &text : texts)
            if (std::find(order.begin(), order.end(), text) != order.end())
                expectedOrder.push_back(text);
        state.counters["recorded"] = double(latencies.size());
        state.counters["of"] = copies;
        state.counters["in_order"] = expectedOrder == order ? 1 : 0;
        state.counters["latency_median_ms"] = percentile(latencies, 0.5);
        state.counters["latency_p90_ms"] = percentile(latencies, 0.9);
        state.counters["latency_max_ms"] = percentile(latencies, 1.0);
    }
}

struct Schedule
{
    double runtimeMs = 0;
    double runs = 0;
};

// Sum over the threads of the process: time on a CPU and times scheduled in (wake-ups).
Schedule schedule(const std::string &pid)
{
    Schedule total;
    const std::string folder = "/proc/" + pid + "/task";
    DIR *tasks = opendir(folder.c_str());
    if (!tasks)
        return total;
    while (dirent *task = readdir(tasks)) {
        if (task->d_name[0] == '.')
            continue;
        std::ifstream in(folder + "/" + task->d_name + "/schedstat");
        double runtime = 0, wait = 0, runs = 0;
        if (in >> runtime >> wait >> runs) {
            total.runtimeMs += runtime / 1e6;
            total.runs += runs;
        }
    }
    closedir(tasks);
    return total;
}

void BM_Idle(benchmark::State &state)
{
    const std::string pid = env("KESTROVA_PID");
    if (pid.empty()) {
        state.SkipWithError("KESTROVA_PID is not set");
        return;
    }
    const int seconds = int(state.range(0));
    for (auto _ : state) {
        const Schedule before = schedule(pid);
        poll(nullptr, 0, seconds * 1000);
        const Schedule after = schedule(pid);
        state.counters["wakeups_per_s"] = (after.runs - before.runs) / seconds;
        state.counters["cpu_ms_per_60s"] = (after.runtimeMs - before.runtimeMs) * 60 / seconds;
    }
}

} // namespace

BENCHMARK(BM_Idle)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_CopyBurst)->Args({50, 100})->Args({100, 100})->Args({300, 100})->Args({1100, 30})->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
