/*
 * Draws a debugging overlay with Dear ImGui over the running program and lets the user edit live
 * objects through it. Events come in through HandleEvent, which toggles the overlay on F1 and
 * reports whether the overlay wants the input; Draw then builds and renders all windows once per
 * frame. What has to last between frames, such as expanded rows, the selection and the physics
 * layers, sits in State, while rows and fields are read from the engine anew on each draw. The
 * helpers write straight into the engine's objects, so an edit takes effect at once. Each entry
 * point that uses ImGui makes its own context current first.
 */
#include "frontend/inspector.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <imgui_stdlib.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <set>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/identity.h"
#include "engine/core/object.h"
#include "engine/media/camera.h"
#include "engine/physics/physics_debug.h"
#include "engine/physics/physics_world.h"
#include "frontend/inspector_model.h"

namespace frontend {

// Holds the ImGui context and what the user has chosen. The destructor shuts the backends down in
// reverse order of their start and before the context goes, since they keep their data in it. The
// GL context must still be current then, because the OpenGL backend deletes its GL objects.
struct Inspector::State {
    SDL_Window* window = nullptr;
    ImGuiContext* context = nullptr;
    bool visible = false;
    PhysicsLayers physics;
    std::set<std::string> expanded;
    engine::Ref<engine::Object> selected;
    ~State() {
        if (!context) return;
        ImGui::SetCurrentContext(context);
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext(context);
    }
};

namespace {

// Shows the scene tree as a flat list of rows and applies clicks to the two sets of state passed
// in. Rows come already ordered and filtered by what is expanded, so an opened node shows its
// children from the next frame on.
void DrawHierarchy(engine::Engine& engine, std::set<std::string>& expanded,
                   engine::Ref<engine::Object>& selected) {
    ImGui::BeginChild("hierarchy", ImVec2(0, 0), true);
    bool survivorsHeader = false;
    ImGui::TextDisabled("scene: %s", engine.scene().name().c_str());
    for (const HierarchyRow& row : BuildHierarchyRows(engine, expanded)) {
        // The heading appears once, before the first survivor row, and not at all when there is
        // none.
        if (row.survivor && !survivorsHeader) {
            survivorsHeader = true;
            ImGui::Separator();
            ImGui::TextDisabled("survivors");
        }
        // Every node below has the label "node", so the path is what gives each row its own ImGui
        // identity.
        ImGui::PushID(row.path.c_str());
        // With NoTreePushOnOpen an open node needs no TreePop; nesting is drawn by Indent alone.
        ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_NoTreePushOnOpen | ImGuiTreeNodeFlags_OpenOnArrow |
                                   ImGuiTreeNodeFlags_SpanAvailWidth;
        if (!row.hasChildren) flags |= ImGuiTreeNodeFlags_Leaf;
        if (selected.Get() == row.object) flags |= ImGuiTreeNodeFlags_Selected;
        // The extra 1 keeps the width from being 0 at depth 0, which ImGui reads as a request for
        // its default indent. Unindent below must be given the same value.
        ImGui::Indent(float(row.depth) * 12.0f + 1.0f);
        // The expanded set decides what is open, not ImGui's own memory, so open differs from
        // row.expanded only when this frame changed it.
        ImGui::SetNextItemOpen(row.expanded);
        if (!row.object->activeInHierarchy())
            ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(140, 140, 140, 255));
        const bool open = ImGui::TreeNodeEx("node", flags, "%s", row.object->name.c_str());
        if (!row.object->activeInHierarchy()) ImGui::PopStyleColor();
        // A click on the arrow only opens or closes the row and leaves the selection alone.
        if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) selected.Reset(row.object);
        if (open != row.expanded) {
            if (open)
                expanded.insert(row.path);
            else
                expanded.erase(row.path);
        }
        ImGui::Unindent(float(row.depth) * 12.0f + 1.0f);
        ImGui::PopID();
    }
    ImGui::EndChild();
}

// Picks a widget by the field's kind. The numeric and bool widgets edit the value in place through
// view.data, so the kind must match the type stored there; vectors are handled as consecutive
// floats. The remaining kinds are shown as read-only text.
void DrawField(FieldRow& field) {
    const char* label = field.name.c_str();
    switch (field.view.kind) {
        case engine::FieldKind::kBool:
            ImGui::Checkbox(label, static_cast<bool*>(field.view.data));
            return;
        case engine::FieldKind::kInt:
            ImGui::DragInt(label, static_cast<int*>(field.view.data));
            return;
        case engine::FieldKind::kFloat:
            ImGui::DragFloat(label, static_cast<float*>(field.view.data), 0.05f);
            return;
        case engine::FieldKind::kVec2:
            ImGui::DragFloat2(label, static_cast<float*>(field.view.data), 0.05f);
            return;
        case engine::FieldKind::kVec3:
            ImGui::DragFloat3(label, static_cast<float*>(field.view.data), 0.05f);
            return;
        case engine::FieldKind::kVec4:
            ImGui::DragFloat4(label, static_cast<float*>(field.view.data), 0.05f);
            return;
        case engine::FieldKind::kEnum:
        case engine::FieldKind::kQuat:
        case engine::FieldKind::kString:
        case engine::FieldKind::kRef:
        case engine::FieldKind::kOther:
            break;
    }
    ImGui::LabelText(label, "%s", FormatField(field.view).c_str());
}

// Edits one object: its active flag, its transform, then each component with its fields. Flags go
// through setters, whereas position, scale and simple fields are written directly.
void DrawSelected(engine::Object& o) {
    ImGui::Text("%s", o.Path().c_str());
    bool active = o.activeSelf();
    if (ImGui::Checkbox("active", &active)) o.SetActive(active);
    ImGui::SameLine();
    ImGui::TextDisabled("tag %s, layer %d", o.tag.c_str(), o.layer);
    if (ImGui::CollapsingHeader("Transform", ImGuiTreeNodeFlags_DefaultOpen)) {
        engine::Transform& t = o.transform();
        ImGui::DragFloat3("localPosition", &t.localPosition.x, 0.05f);
        // The angles are a copy derived from the stored rotation. They are written back only after
        // an edit, so merely looking at an object does not alter its rotation by converting it
        // back and forth.
        glm::vec3 euler = t.localEulerAngles();
        if (ImGui::DragFloat3("localRotation", &euler.x, 0.5f)) t.SetLocalEulerAngles(euler);
        ImGui::DragFloat3("localScale", &t.localScale.x, 0.01f);
    }
    for (ComponentRows& rows : ReadComponents(o)) {
        // The component's address keeps widgets apart when two components of one type, or fields
        // of one name, appear on the same object.
        ImGui::PushID(rows.component);
        bool enabled = rows.component->enabled();
        if (ImGui::Checkbox("##enabled", &enabled)) rows.component->SetEnabled(enabled);
        ImGui::SameLine();
        if (ImGui::CollapsingHeader(rows.type.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
            if (rows.fields.empty()) ImGui::TextDisabled("no fields");
            for (FieldRow& f : rows.fields) DrawField(f);
        }
        ImGui::PopID();
    }
}

// Plots three series on one common scale so their heights can be compared. The series are indexed
// together, so they must be equally long, with the newest frame last.
void DrawTimings(const TimingRing& timings) {
    const std::vector<float> physics = timings.Physics();
    const std::vector<float> update = timings.Updates();
    const std::vector<float> render = timings.Renders();
    // With no frames yet there is nothing to index, and back() below would be invalid.
    if (update.empty()) return;
    // Scaled to the usual frame, not to a load's spike: spikes run off the top.
    std::vector<float> totals(update.size());
    for (size_t i = 0; i < update.size(); ++i) totals[i] = physics[i] + update[i] + render[i];
    // Index of the 95th percentile: of 200 frames it is 190, so nine lie above it. It stays below
    // the size for any non-empty list.
    const size_t usual = totals.size() * 95 / 100;
    // Only the element at this index is put in its sorted place; the rest of totals is no longer
    // in frame order afterwards.
    std::nth_element(totals.begin(), totals.begin() + long(usual), totals.end());
    // Leaves half as much headroom again over the usual frame. The floor of 1 ms keeps very short
    // frames from being blown up to full height.
    const float top = std::max(totals[usual] * 1.5f, 1.0f);
    ImGui::Text("last frame: physics %.2f, update %.2f, draw %.2f ms; worst %.1f ms", double(physics.back()),
                double(update.back()), double(render.back()), double(timings.MaxTotal()));
    const ImVec2 graph(0, 40);
    ImGui::PlotLines("physics", physics.data(), int(physics.size()), 0, "fixed steps", 0.0f, top, graph);
    ImGui::PlotLines("update", update.data(), int(update.size()), 0, "rest of the frame", 0.0f, top, graph);
    ImGui::PlotLines("draw", render.data(), int(render.size()), 0, "collect + draw", 0.0f, top, graph);
}

void DrawPools(engine::Engine& engine) {
    // EndTable may only be called when BeginTable returned true, hence the early return.
    if (!ImGui::BeginTable("pools", 3, ImGuiTableFlags_RowBg | ImGuiTableFlags_Borders)) return;
    ImGui::TableSetupColumn("under");
    ImGui::TableSetupColumn("member");
    ImGui::TableSetupColumn("active / total");
    ImGui::TableHeadersRow();
    for (const PoolRow& p : CountPools(engine)) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        // The owner's own name; its whole path on hover.
        const size_t slash = p.owner.rfind('/');
        // For "World/Pools/Coins" this shows "Coins"; a path without a slash is shown whole.
        ImGui::TextUnformatted(slash == std::string::npos ? p.owner.c_str() : p.owner.c_str() + slash + 1);
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", p.owner.c_str());
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(p.member.c_str());
        ImGui::TableNextColumn();
        ImGui::Text("%d / %d", p.active, p.total);
    }
    ImGui::EndTable();
}

// Rays have separate kinds for hit and miss, while an overlap carries its result in the hit flag.
// The return after the switch serves a value outside the listed kinds.
ImU32 LineColour(const DebugLine& l) {
    switch (l.kind) {
        case DebugLine::Kind::Contact:
            return IM_COL32(255, 60, 220, 255);
        case DebugLine::Kind::TriggerContact:
            return IM_COL32(255, 200, 120, 150);
        case DebugLine::Kind::Normal:
            return IM_COL32(255, 140, 240, 230);
        case DebugLine::Kind::RayHit:
            return IM_COL32(255, 90, 40, 230);
        case DebugLine::Kind::RayMiss:
            return IM_COL32(80, 190, 255, 170);
        case DebugLine::Kind::HitMark:
            return IM_COL32(255, 255, 255, 255);
        case DebugLine::Kind::Overlap:
            return l.hit ? IM_COL32(255, 150, 40, 200) : IM_COL32(120, 150, 255, 140);
    }
    return IM_COL32_WHITE;
}

// Under the windows: collider wireframes (solid green for bodies, yellow for triggers), then the
// last step's contacts and the last frame's queries over them.
void DrawPhysics(engine::Engine& engine, const Inspector::PhysicsLayers& layers) {
    engine::Camera* camera = engine::Camera::Main(engine);
    const ImVec2 size = ImGui::GetIO().DisplaySize;
    // Without a main camera there is no view to project with, and a zero height would break the
    // aspect ratio below.
    if (!camera || size.x <= 0 || size.y <= 0) return;
    const glm::mat4 viewProjection = camera->ProjectionMatrix(size.x / size.y) * camera->ViewMatrix();
    // The background list is drawn beneath all ImGui windows, whenever in the frame it is filled.
    ImDrawList* list = ImGui::GetBackgroundDrawList();
    if (layers.colliders)
        for (const ScreenSegment& s : ColliderWireframes(engine, viewProjection, {size.x, size.y}))
            list->AddLine(ImVec2(s.a.x, s.a.y), ImVec2(s.b.x, s.b.y),
                          s.trigger ? IM_COL32(255, 220, 40, 200) : IM_COL32(60, 255, 90, 200), 1.0f);
    const engine::PhysicsDebug& debug = engine.physics().debug();
    const auto draw = [&](const std::vector<DebugLine>& lines) {
        for (const DebugLine& l : lines)
            list->AddLine(
                ImVec2(l.a.x, l.a.y), ImVec2(l.b.x, l.b.y), LineColour(l),
                l.kind == DebugLine::Kind::HitMark || l.kind == DebugLine::Kind::Contact ? 2.0f : 1.5f);
    };
    // Contacts are added after queries, so their marks end up on top where both overlap.
    if (layers.queries) draw(QueryLines(debug.queries(), viewProjection, {size.x, size.y}));
    if (layers.contacts) draw(ContactMarks(debug.contacts(), viewProjection, {size.x, size.y}));
}

// Switches the three overlay layers and shows counts for the captured data. Colliders alone need
// no capture, so with only that layer on the function stops before the counts.
void DrawPhysicsWindow(engine::Engine& engine, Inspector::PhysicsLayers& layers) {
    ImGui::Checkbox("colliders", &layers.colliders);
    ImGui::SameLine();
    ImGui::TextDisabled("green bodies, yellow triggers");
    ImGui::Checkbox("contacts", &layers.contacts);
    ImGui::SameLine();
    ImGui::TextDisabled("magenta, with normals");
    ImGui::Checkbox("queries", &layers.queries);
    ImGui::SameLine();
    ImGui::TextDisabled("red hit, blue miss");
    const engine::PhysicsDebug& debug = engine.physics().debug();
    if (!debug.capturing()) return;  // turned on below; counts from the next frame
    int hits = 0;
    // The flag counts as 0 or 1, so the sum is the number of queries that hit something.
    for (const engine::DebugQuery& q : debug.queries()) hits += q.hit;
    ImGui::Text("step %llu: %zu contact points", static_cast<unsigned long long>(debug.contactStep()),
                debug.contacts().size());
    ImGui::Text("last frame: %zu queries, %d hit", debug.queries().size(), hits);
}

}  // namespace

Inspector::Inspector(std::unique_ptr<State> state) : state_(std::move(state)) {}
Inspector::~Inspector() = default;

// Sets up the context, the style and both backends, in that order, as the backends attach
// themselves to the current context. A null result means the overlay is unavailable, so callers
// have to cope without one.
std::unique_ptr<Inspector> Inspector::Create(SDL_Window* window, void* glContext) {
    auto state = std::make_unique<State>();
    state->window = window;
    IMGUI_CHECKVERSION();
    state->context = ImGui::CreateContext();
    ImGui::SetCurrentContext(state->context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no layout file next to the program
    ImGui::StyleColorsDark();
    ImGui::GetStyle().Alpha = 0.92f;
    if (!ImGui_ImplSDL2_InitForOpenGL(window, glContext) || !ImGui_ImplOpenGL3_Init("#version 330 core")) {
        spdlog::warn("inspector: cannot start its drawing; F1 does nothing");
        return nullptr;
    }
    return std::unique_ptr<Inspector>(new Inspector(std::move(state)));
}

bool Inspector::visible() const {
    return state_->visible;
}

// Returns true when the event is used up here and should not reach the program as well. While
// hidden, only F1 is taken and ImGui sees no events at all.
bool Inspector::HandleEvent(const SDL_Event& e) {
    // Key repeat is ignored, so holding F1 toggles once instead of flickering.
    if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.sym == SDLK_F1) {
        state_->visible = !state_->visible;
        spdlog::info("inspector {}", state_->visible ? "shown" : "hidden");
        return true;
    }
    if (!state_->visible) return false;
    ImGui::SetCurrentContext(state_->context);
    ImGui_ImplSDL2_ProcessEvent(&e);
    // These flags say whether ImGui wants the mouse or keyboard, for instance over a window or in
    // a text field. Other event types are passed to ImGui too but still return false, so window
    // events reach the program.
    const ImGuiIO& io = ImGui::GetIO();
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEWHEEL:
            return io.WantCaptureMouse;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
            return io.WantCaptureKeyboard;
        default:
            return false;
    }
}

// Runs one full overlay frame, from input state to GL drawing, and needs the GL context current.
// The capture switch comes before the check for visibility, so that hiding the overlay also stops
// the gathering.
void Inspector::Draw(engine::Engine& engine, const TimingRing& timings) {
    // The world gathers contacts and queries only while they are shown.
    const PhysicsLayers& layers = state_->physics;
    // Reads the layers as the previous frame left them; a box ticked further down takes effect
    // with the next call.
    engine.physics().SetDebugCapture(state_->visible && (layers.contacts || layers.queries));
    if (!state_->visible) return;
    ImGui::SetCurrentContext(state_->context);
    // The backends go first: they supply the display size, time and input that ImGui::NewFrame
    // reads.
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();

    // FirstUseEver applies the place and size just once per window. As no layout file is kept,
    // each run starts from these values, and moves made by the user last until the program ends.
    ImGui::SetNextWindowPos(ImVec2(10, 10), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(300, 420), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Hierarchy")) DrawHierarchy(engine, state_->expanded, state_->selected);
    // End must be called even when Begin returned false for a collapsed window, so it stands
    // outside the if.
    ImGui::End();

    ImGui::SetNextWindowPos(ImVec2(320, 10), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(380, 420), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Object")) {
        // The selection is asked for its object again on each frame, and a null result shows the
        // hint instead.
        if (engine::Object* o = state_->selected.Get())
            DrawSelected(*o);
        else
            ImGui::TextDisabled("select an object in the hierarchy");
    }
    ImGui::End();

    ImGui::SetNextWindowPos(ImVec2(10, 440), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(420, 200), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Frame times")) DrawTimings(timings);
    ImGui::End();

    ImGui::SetNextWindowPos(ImVec2(440, 440), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(360, 200), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Pools")) DrawPools(engine);
    ImGui::End();

    ImGui::SetNextWindowPos(ImVec2(810, 440), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(320, 140), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Physics")) DrawPhysicsWindow(engine, state_->physics);
    ImGui::End();
    DrawPhysics(engine, state_->physics);

    // Render closes the frame and builds the draw data, so every window and line must have been
    // added before it.
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace frontend
