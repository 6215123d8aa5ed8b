// The one place that pulls in OpenGL. The host asks for a compatibility-profile context, so
// client-side arrays, luminance formats and wide lines are available; entry points are
// resolved through the system GL library.
#ifndef CCOPENGL_H
#define CCOPENGL_H

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>

#endif
