// Loading the catalog and the animation marker files through the catalog reader, against pugixml
// parsing the same bytes alone (the reader's floor). Uses the real content when it is there, else a
// generated catalog of the same shape (10 craniotomies, 15 ROIs, 8 positions, 10 marker files).
#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <chrono>
#include <string>
#include <vector>

#include "catalog/catalog_reader.h"
#include "engine/resources/resources.h"

using namespace trephine;

namespace {

// One workload shared by the benchmarks below: the catalog's XML text plus one text resource per
// marker file. The real flag only picks the label that SetBytes puts on the result, so figures
// from different inputs are not compared by mistake.
struct Input {
    std::string catalog;
    std::vector<TextResource> markers;
    bool real = false;
};

// Filler text that depends only on its arguments, so generated input has the same bytes on each
// run. The step of 5 shares no factor with 16, so all sixteen words appear before one repeats:
// seed 0 starts with dura, bone, carotid (indices 0, 5, 10).
std::string Prose(int words, int seed) {
    static const char* kWords[] = {
        "dura",      "sylvian", "fissure", "temporal", "frontal", "bone",      "flap",   "incision",
        "retractor", "artery",  "carotid", "nerve",    "cistern", "arachnoid", "opened", "gently"};
    std::string out;
    for (int i = 0; i < words; ++i) {
        out += kWords[(seed * 7 + i * 5) % 16];
        // Every twelfth word is followed by a backslash and the letter n, two characters inside
        // the attribute, not a line break. The last word gets its separator too.
        out += (i % 12 == 11) ? "\\n" : " ";
    }
    return out;
}

Input Generated() {
    static const char* kNames[] = {
        "Pterional",       "MiniPterional",    "FarLateral",   "Retrosigmoid", "Supraorbital",
        "Orbitozygomatic", "Interhemispheric", "Suboccipital", "Subtemporal",  "Transsphenoidal"};
    Input in;
    std::string& c = in.catalog;
    c = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<NS_Craniotomies>\n  <Craniotomies>\n";
    for (int i = 0; i < 10; ++i) {
        // The modulo keeps references within the IDs written below: craniotomies 8 and 9 point
        // back to positions 0 and 1, and craniotomy 9 lists ROIs 9 and 12.
        c += "    <Craniotomy ID=\"" + std::to_string(i) + "\" Name=\"" + kNames[i] +
             "\" Description=\"" + Prose(60, i) + "\" Positioning=\"" + Prose(40, i + 1) +
             "\" HeadRotation=\"30,-20,10\" AllowedPositions=\"" + std::to_string(i % 8) +
             "\" AllowedROIs=\"" + std::to_string(i % 15) + "," + std::to_string((i + 3) % 15) +
             "\" AllowedLabels=\"0,1,2,3,4\" BonesToHide=\"Frontal_L,Temporal_L,Parietal_L\" "
             "RotationOffset=\"20\" cameraRotationOffset=\"45\" "
             "objectToDisableDuringDeform=\"Brain_Static\" "
             "HeadPositioning=\"" +
             Prose(20, i + 2) + "\" RedFlags=\"" + Prose(15, i + 3) + "\" AnatomicalLandmarks=\"" +
             Prose(15, i + 4) + "\"/>\n";
    }
    c += "  </Craniotomies>\n  <ROIs>\n";
    for (int i = 0; i < 15; ++i)
        c += "    <ROI ID=\"" + std::to_string(i) + "\" Name=\"Region_" + std::to_string(i) +
             "\" FullName=\"" + Prose(4, i) + "\" Anatomy=\"" + Prose(40, i) + "\" Pathologies=\"" +
             Prose(20, i + 1) + "\" Approaches=\"" + Prose(20, i + 2) + "\"/>\n";
    c += "  </ROIs>\n  <Positions>\n";
    for (int i = 0; i < 8; ++i)
        c += "    <Position ID=\"" + std::to_string(i) + "\" Name=\"Position" + std::to_string(i) +
             "\" Description=\"" + Prose(30, i) + "\"/>\n";
    c += "  </Positions>\n</NS_Craniotomies>\n";

    for (int f = 0; f < 10; ++f) {
        std::string m =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<AnimationProperties>\n  "
            "<CamDistance>35</CamDistance>\n";
        for (int k = 0; k < 8; ++k)
            m += "  <TimeMarker Time=\"" + std::to_string(k * 40) + "\" Title=\"Step " +
                 std::to_string(k) + "\" Description=\"" + Prose(30, k + f) +
                 "\" TimeStampPos=\"Hotspot_" + std::to_string(k) + "\"/>\n";
        // The second marker list has fractional times, 400.5 to 520.5 in steps of 40, where the
        // first has whole numbers from 0 to 280.
        for (int k = 0; k < 4; ++k)
            m += "  <CL_TimeMarker Time=\"" + std::to_string(400 + k * 40) + ".5\" Title=\"Close " +
                 std::to_string(k) + "\" Description=\"" + Prose(20, k) +
                 "\" TimeStampPos=\"CL_Hotspot_" + std::to_string(k) + "\"/>\n";
        m += "</AnimationProperties>\n";
        in.markers.push_back({std::string("NS_") + kNames[f], std::move(m)});
    }
    return in;
}

// The static is filled on the first call and shared afterwards. Callers fetch it before their
// timing loop, which keeps file reading and generation out of the measurements.
const Input& TheInput() {
    static const Input input = [] {
        Resources::SetRoot(std::string(TREPHINE_SOURCE_DIR) + "/content");
        auto catalog = Resources::LoadText(CatalogReader::kCatalogResource);
        auto markers = Resources::LoadAllText(CatalogReader::kAnimationFolder);
        // Real content is used only if both the catalog and at least one marker file load;
        // otherwise the whole input is generated, so the two kinds never mix.
        if (catalog && !markers.empty()) return Input{*catalog, std::move(markers), true};
        return Generated();
    }();
    return input;
}

void ParseOnly(const Input& in) {
    pugi::xml_document doc;
    // load_buffer parses a private copy, so the shared input stays unchanged for the next
    // iteration. That copy and the freeing of the tree are part of the parse cost.
    benchmark::DoNotOptimize(doc.load_buffer(in.catalog.data(), in.catalog.size()));
    for (const TextResource& m : in.markers) {
        pugi::xml_document d;
        benchmark::DoNotOptimize(d.load_buffer(m.text.data(), m.text.size()));
    }
}

void ReadAll(const Input& in, CatalogData& data) {
    auto fault = CatalogReader::Load(in.catalog, in.markers, data);
    if (fault) std::abort();  // the benchmark input must load completely
    benchmark::DoNotOptimize(data.Craniotomies.data());
}

// Parsing plus copying every attribute value into a string: what any reader whose records own
// their text cannot go below. Shown so the reader's figure can be read against it.
void ParseAndCopy(const Input& in, std::vector<std::string>& out) {
    // Walks the tree depth first without recursion, appending to out, which the caller must clear
    // between iterations. Only attribute values are copied; element text such as that of
    // CamDistance is visited but not stored.
    auto copyAll = [&](const std::string& text) {
        pugi::xml_document doc;
        doc.load_buffer(text.data(), text.size());
        for (pugi::xml_node n = doc.first_child(); n;) {
            for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
                out.emplace_back(a.value());
            if (n.first_child()) {
                n = n.first_child();
                continue;
            }
            while (n && !n.next_sibling()) n = n.parent();
            if (n) n = n.next_sibling();
        }
    };
    copyAll(in.catalog);
    for (const TextResource& m : in.markers) copyAll(m.text);
}

void BM_PugixmlParseAndCopyStrings(benchmark::State& state) {
    const Input& in = TheInput();
    std::vector<std::string> out;
    for (auto _ : state) {
        // Clearing destroys the strings inside the timed loop but keeps the vector's capacity, so
        // later iterations do not pay for its growth again.
        out.clear();
        ParseAndCopy(in, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_PugixmlParseAndCopyStrings);

// Call this after the timing loop, when the iteration count is final. Throughput counts the
// catalog and all marker files once per iteration.
void SetBytes(benchmark::State& state, const Input& in) {
    std::size_t bytes = in.catalog.size();
    for (const auto& m : in.markers) bytes += m.text.size();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.SetLabel(in.real ? "content/" : "generated");
}

void BM_PugixmlParseOnly(benchmark::State& state) {
    const Input& in = TheInput();
    for (auto _ : state) ParseOnly(in);
    SetBytes(state, in);
}
BENCHMARK(BM_PugixmlParseOnly);

void BM_CatalogReaderLoad(benchmark::State& state) {
    const Input& in = TheInput();
    for (auto _ : state) {
        // A new CatalogData per iteration keeps results from piling up. Its destruction falls
        // inside this benchmark's time, unlike in the comparison below.
        CatalogData data;
        ReadAll(in, data);
    }
    SetBytes(state, in);
}
BENCHMARK(BM_CatalogReaderLoad);

// All three in the same iteration, so the ratios compare like with like. reader_over_parse is the
// figure with a target (at most 1.5); copy_over_parse is the floor of any reader whose records own
// their text.
void BM_CatalogReaderVsParse(benchmark::State& state) {
    const Input& in = TheInput();
    using Clock = std::chrono::steady_clock;
    // The braces matter: a duration declared without them would start with an indeterminate value,
    // and the sums below add to it.
    Clock::duration parse{}, copy{}, read{};
    // What was loaded is released outside the timed part for both: the app never unloads.
    std::vector<std::string> strings;
    for (auto _ : state) {
        strings.clear();
        CatalogData data;
        auto t0 = Clock::now();
        ParseOnly(in);
        auto t1 = Clock::now();
        ParseAndCopy(in, strings);
        auto t2 = Clock::now();
        ReadAll(in, data);
        // The last clock reading comes before data leaves scope, so freeing the records is not
        // charged to the reader.
        auto t3 = Clock::now();
        parse += t1 - t0;
        copy += t2 - t1;
        read += t3 - t2;
    }
    auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    // A ratio of total times, not a mean of per-iteration ratios, so one odd iteration weighs
    // little. For example, 3 s of reading against 2 s of parsing gives 1.5, just within the
    // target.
    state.counters["reader_over_parse"] = seconds(read) / seconds(parse);
    state.counters["copy_over_parse"] = seconds(copy) / seconds(parse);
    // Absolute figures too: the machine's speed varies from run to run, the ratios less so.
    state.counters["parse_us"] = seconds(parse) * 1e6 / static_cast<double>(state.iterations());
    state.counters["read_us"] = seconds(read) * 1e6 / static_cast<double>(state.iterations());
    SetBytes(state, in);
}
BENCHMARK(BM_CatalogReaderVsParse);

}  // namespace

BENCHMARK_MAIN();
