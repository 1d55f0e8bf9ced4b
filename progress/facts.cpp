#include "progress/facts.h"

#include <algorithm>
#include <ctime>

namespace mm::facts {

std::int64_t dayNumber(std::int64_t seconds) {
    std::time_t t = std::time_t(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    // The local date's fields read as UTC: whole days since 1970, daylight saving aside.
    local.tm_hour = local.tm_min = local.tm_sec = 0;
    local.tm_isdst = 0;
    const std::int64_t midnight = std::int64_t(timegm(&local));
    return midnight >= 0 ? midnight / 86400 : -((-midnight + 86399) / 86400);
}

bool isGood(const Try& t) {
    return t.rightFirstTry && t.ms <= GOOD_MS;
}

Fact applyTry(Fact f, const Try& t) {
    f.met += 1;
    f.level = t.level;
    if (!isGood(t)) {
        f.missed += 1;
        f.state = State::Learning;
        f.rightDays = 0;
        f.lastMissDay = std::max(f.lastMissDay, t.day);
        f.dueDay = t.day;  // the next practice round of the same day
        return f;
    }
    if (t.day <= f.lastMissDay) {
        // Put right the day it was missed: back tomorrow, but no right day.
        if (f.state == State::Learning) f.dueDay = std::max(f.dueDay, t.day + INTERVAL_DAYS[0]);
        return f;
    }
    if (t.day <= f.lastRightDay) return f;  // a day counts once
    f.rightDays += 1;
    f.lastRightDay = t.day;
    if (f.rightDays >= RIGHT_DAYS) {
        f.state = State::Known;
        f.dueDay = NO_DAY;
    } else if (f.state == State::Learning) {
        f.dueDay = t.day + INTERVAL_DAYS[f.rightDays];
    }
    return f;
}

bool isDue(const Fact& f, std::int64_t day) {
    return f.state == State::Learning && f.dueDay <= day;
}

std::vector<Fact> dueOn(const std::vector<Fact>& facts, std::int64_t day) {
    std::vector<Fact> out;
    for (const Fact& f : facts)
        if (isDue(f, day)) out.push_back(f);
    std::stable_sort(out.begin(), out.end(), [](const Fact& a, const Fact& b) { return a.dueDay < b.dueDay; });
    return out;
}

std::vector<Key> buildRound(const std::vector<Fact>& due, const std::vector<Fact>& levelFacts, int size,
                            const Draw& draw) {
    struct Entry {
        Key key;
        int count = 1;
    };
    std::vector<Entry> pool;
    auto inPool = [&pool](const Key& k) {
        return std::any_of(pool.begin(), pool.end(), [&k](const Entry& e) { return e.key == k; });
    };
    std::vector<Fact> sortedDue = due;
    std::stable_sort(sortedDue.begin(), sortedDue.end(),
                     [](const Fact& a, const Fact& b) { return a.dueDay < b.dueDay; });
    for (const Fact& f : sortedDue)
        if (int(pool.size()) < size && !inPool(f.key)) pool.push_back({f.key});
    // A learning fact not yet due waits for its day: spacing is what it needs.
    for (State state : {State::New, State::Known}) {
        std::vector<const Fact*> candidates;
        for (const Fact& f : levelFacts)
            if (f.state == state && !inPool(f.key)) candidates.push_back(&f);
        while (int(pool.size()) < size && !candidates.empty()) {
            const size_t at = size_t(draw(0, int(candidates.size()) - 1));
            pool.push_back({candidates[at]->key});
            candidates.erase(candidates.begin() + std::ptrdiff_t(at));
        }
    }
    if (pool.empty() || size <= 0) return {};
    // Still short: the pool again, the due facts first.
    for (int total = int(pool.size()), i = 0; total < size; ++total, ++i) pool[size_t(i) % pool.size()].count++;

    std::vector<Key> out;
    int left = size;
    while (left > 0) {
        const size_t n = out.size();
        auto allowed = [&](const Entry& e) {
            return e.count > 0 && !(n >= 2 && out[n - 1] == e.key && out[n - 2] == e.key);
        };
        // One fact holding more than twice all the others must go now, or the round cannot be
        // laid out; otherwise the draw picks, each fact as often as it has left.
        Entry* pick = nullptr;
        for (Entry& e : pool)
            if (allowed(e) && e.count > 2 * (left - e.count)) pick = &e;
        if (!pick) {
            int weight = 0;
            for (const Entry& e : pool)
                if (allowed(e)) weight += e.count;
            if (weight == 0) break;
            int at = draw(1, weight);
            for (Entry& e : pool) {
                if (!allowed(e)) continue;
                at -= e.count;
                if (at <= 0) {
                    pick = &e;
                    break;
                }
            }
        }
        out.push_back(pick->key);
        pick->count -= 1;
        left -= 1;
    }
    return out;
}

}  // namespace mm::facts
