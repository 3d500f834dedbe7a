#pragma once
// A framebuffer of our own: an RGBA8 colour renderbuffer and, when asked, a 24-bit depth one.
// GL names belong to a context, so they are made and deleted with that context current; Delete
// is called explicitly, not by a destructor that may run after the context is gone.
#include <epoxy/gl.h>

#include <glm/glm.hpp>

namespace frontend {

class GlTarget {
  public:
    // (Re)allocates the buffers at `size`; false when the framebuffer is incomplete. Leaves the
    // default framebuffer bound.
    bool Resize(glm::ivec2 size, bool depth = true);
    void Delete();
    GLuint framebuffer() const { return framebuffer_; }

  private:
    GLuint framebuffer_ = 0;
    GLuint buffers_[2] = {0, 0};  // colour, depth
};

}  // namespace frontend
