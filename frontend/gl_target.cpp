/*
 * Keeps one framebuffer with its renderbuffers, reallocated in place on each resize and released
 * by an explicit delete.
 */
#include "frontend/gl_target.h"

namespace frontend {

bool GlTarget::Resize(glm::ivec2 size, bool depth) {
    // GL names are made once and reused, so a later resize only replaces the storage behind them.
    if (!framebuffer_) {
        glGenFramebuffers(1, &framebuffer_);
        glGenRenderbuffers(2, buffers_);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, buffers_[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers_[0]);
    if (depth) {
        glBindRenderbuffer(GL_RENDERBUFFER, buffers_[1]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
    }
    // Attaching 0 detaches a depth buffer left by an earlier call with depth on, whose old size
    // would otherwise stay in the framebuffer.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth ? buffers_[1] : 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return complete;
}

void GlTarget::Delete() {
    if (!framebuffer_) return;
    glDeleteFramebuffers(1, &framebuffer_);
    glDeleteRenderbuffers(2, buffers_);
    framebuffer_ = 0;
    buffers_[0] = buffers_[1] = 0;
}

}  // namespace frontend
