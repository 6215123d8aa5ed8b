/*
 * Feeds OpenGL from a small cache of its state. setup() prepares the device, programs and frame
 * buffers, and setupOpenGL() then sets the fixed state and puts the first program in use. The free
 * GL functions record colour, texture coordinates and switches, and pass them on only when they
 * change; setShader() replays the cached values into each program it switches to. Before a draw,
 * GLUpdateMatrices() uploads the camera's current matrix, after which the shape helpers set their
 * vertices and draw. The cache is right only as long as state changes go through these functions.
 */
#include "CCRenderer.h"

#include "CCOpenGL.h"
#include "Tools/CCCameraBase.h"

#include <stdio.h>

static const char *rendererFile = "../../Engine/Source/Rendering/CCRenderer.cpp";

// The order must match the UNIFORM_ indices, because createShader() stores the location of name i
// in slot i.
const char *const CCShaderUniformNames[TOTAL_UNIFORMS] = {
    "u_modelViewProjectionMatrix",
    "u_modelViewMatrix",
    "u_modelColour",
    "u_modelNormalMatrix",
    "u_lightPosition",
    "u_lightDiffuse",
    "u_cameraPosition",
    "s_diffuseTexture",
    "s_envTexture",
};

// The renderer whose programs the state functions feed.
static CCRenderer *activeRenderer = nullptr;

// Cached GL state.
static bool depthTestEnabled = false;
static bool blendEnabled = false;
// Not a GL switch: only GLUpdateMatrices() reads it, to decide whether the projection is
// multiplied in.
static bool projectionEnabled = false;
static bool vertexColourArrayEnabled = false;
static bool vertexNormalArrayEnabled = false;
static CCColour currentColour(1.0f, 1.0f, 1.0f, 1.0f);
// Compared by address only; null until the first coordinates are set.
static const float *currentTexCoords = nullptr;

// Texture coordinates of a four-vertex strip, first image row at the top. The array is padded
// with zeros so that a draw of up to 16 vertices that leaves these coordinates in place (the
// cube, the outlines) never reads past its end.
static const float defaultTexCoords[32] = {0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f};

// The bits of a corner's index choose its side: bit 0 for x, bit 1 for y, bit 2 for z, so corner 5
// is (1, -1, 1). CCRenderCubeMinMax() builds its corners in the same order, which lets both share
// the index lists.
static const float cubeVertices[24] = {
    -1.0f, -1.0f, -1.0f, 1.0f, -1.0f, -1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f,
    -1.0f, -1.0f, 1.0f,  1.0f, -1.0f, 1.0f,  -1.0f, 1.0f, 1.0f,  1.0f, 1.0f, 1.0f,
};
// One strip of 14 indices makes 12 triangles, two for each face.
static const GLubyte solidCubeIndices[14] = {0, 1, 2, 3, 7, 1, 5, 4, 7, 6, 2, 4, 0, 1};
// One line through all 12 edges takes 15 segments; the edges 1-5, 3-7 and 2-6 are passed twice.
static const GLubyte outlineCubeIndices[16] = {0, 1, 3, 2, 0, 4, 5, 1, 5, 7, 3, 7, 6, 2, 6, 4};

void CCCheckGLError(const char *file, int line)
{
    // Reading the error also clears it in GL, so it is kept in a variable for both the message and
    // the assertion.
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
    {
        printf("OpenGL error 0x%x\n", error);
    }
    CCAssert(error == GL_NO_ERROR, file, line);
}

CCRenderer::CCRenderer()
{
    activeRenderer = this;
}

CCRenderer::~CCRenderer()
{
    shaders.clear();
    currentShader = nullptr;
    // A renderer created later may already have taken over, and must then stay active.
    if (activeRenderer == this)
    {
        activeRenderer = nullptr;
    }
}

void CCRenderer::clear()
{
    // Depth is cleared in either case; without the colour bit the previous picture stays as
    // background.
    glClear(clearColourBuffer ? (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT) : GL_DEPTH_BUFFER_BIT);
}

bool CCRenderer::loadShaders()
{
    if (openGL2)
    {
        createShader("basic");
        createShader("basic_vc");
        createShader("alphacolour");
        createShader("phong");
        createShader("phongenv");
    }
    return true;
}

bool CCRenderer::setup(bool clearColour)
{
    // A new renderer means a new context, which starts from GL's defaults.
    activeRenderer = this;
    // Has to come before any state call: if the cache still said that depth testing is on,
    // GLEnableDepthTest() would skip the call and the new context would stay without it.
    GLResetStateCache();

    openGL2 = true;
    if (!setupDevice())
    {
        return false;
    }
    if (!loadShaders())
    {
        return false;
    }
    CCCheckGLError(rendererFile, __LINE__);

    frameBufferManager.setup(this);
    CCCheckGLError(rendererFile, __LINE__);

    updateScreenSize();
    clearColourBuffer = clearColour;
    return true;
}

void CCRenderer::setupOpenGL()
{
    if (openGL2 && shaders.length > 0)
    {
        // The coordinates must point at real data before the attribute array is enabled below, as
        // each draw reads from it.
        if (currentTexCoords == nullptr)
        {
            GLSetDefaultTexCoords();
        }
        // createShader() leaves currentShader at the last program built. Recording the first one
        // and putting it in use together makes the two agree, which setShader() relies on when it
        // skips a program of the same name.
        currentShader = shaders.items[0];
        glUseProgram(currentShader->programId);
        applyCachedState();
        // These two arrays are used by every draw here and stay on; setShader() switches the
        // colour and normal arrays.
        glEnableVertexAttribArray(ATTRIB_VERTEX);
        glEnableVertexAttribArray(ATTRIB_TEXCOORD);
        CCCheckGLError(rendererFile, __LINE__);
    }

    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    CCCheckGLError(rendererFile, __LINE__);

    GLEnableDepthTest();
    glDepthMask(GL_TRUE);
    // Less-or-equal lets a later draw at exactly the same depth cover an earlier one.
    glDepthFunc(GL_LEQUAL);
    CCCheckGLError(rendererFile, __LINE__);

    // Issued directly: the cache keeps saying "off", so the first opaque half of the first
    // frame is drawn with blending on; from the first GLEnableBlend on they agree.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    CCCheckGLError(rendererFile, __LINE__);

    glClearDepth(1.0);
    glLineWidth(2.0f);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    CCCheckGLError(rendererFile, __LINE__);
}

void CCRenderer::updateScreenSize()
{
    refreshScreenSize();
    // Zero sizes give inverses of 0 and an aspect ratio of 1 instead of a division by zero; 1920 x
    // 1080 gives an aspect ratio of 1.78.
    inverseScreenWidth = screenWidth > 0.0f ? 1.0f / screenWidth : 0.0f;
    inverseScreenHeight = screenHeight > 0.0f ? 1.0f / screenHeight : 0.0f;
    aspectRatio = screenHeight > 0.0f ? screenWidth / screenHeight : 1.0f;
    inverseLogicalWidth = logicalWidth > 0.0f ? 1.0f / logicalWidth : 0.0f;
    inverseLogicalHeight = logicalHeight > 0.0f ? 1.0f / logicalHeight : 0.0f;
}

CCShader *CCRenderer::createShader(const char *name)
{
    CCShader *shader = new CCShader(name);
    // A program that fails to load never enters the list, and currentShader keeps its earlier
    // value.
    if (!loadShader(shader))
    {
        delete shader;
        CCAssert(false, rendererFile, __LINE__, "Failed to link shader program");
        return nullptr;
    }
    currentShader = shader;
    for (int i = 0; i < TOTAL_UNIFORMS; ++i)
    {
        // GL reports -1 for a uniform that the program does not use; the setters below test for it
        // and skip the upload.
        shader->uniforms[i] = uniformLocation(CCShaderUniformNames[i]);
    }
    shaders.add(shader);
    return shader;
}

void CCRenderer::applyCachedState()
{
    // Uniform values belong to a program, so a colour set while another program was in use has not
    // reached this one yet.
    setShaderUniformVector4(UNIFORM_MODELCOLOUR, currentColour.red, currentColour.green, currentColour.blue,
                            currentColour.alpha);
    glVertexAttribPointer(ATTRIB_TEXCOORD, 2, GL_FLOAT, GL_FALSE, 0, currentTexCoords);
    setShaderUniformVector3(UNIFORM_LIGHTPOSITION, 0.0f, 0.0f, 1.0f);
    setShaderUniformVector4(UNIFORM_LIGHTDIFFUSE, 1.0f, 1.0f, 1.0f, 1.0f);
}

// Returns true only when the program really changed; false covers both a program already in use
// and an unknown name. The two array flags are applied only on a change.
bool CCRenderer::setShader(const char *name, bool useVertexColours, bool useVertexNormals)
{
    if (!openGL2 || (currentShader != nullptr && CCText::Equals(currentShader->name, name)))
    {
        return false;
    }

    CCShader *found = nullptr;
    for (int i = 0; i < shaders.length; ++i)
    {
        if (CCText::Equals(shaders.items[i]->name, name))
        {
            found = shaders.items[i];
            break;
        }
    }
    if (found == nullptr)
    {
        CCAssert(false, rendererFile, __LINE__, "No shader program of that name");
        return false;
    }

    currentShader = found;
    glUseProgram(found->programId);
    CCCheckGLError(rendererFile, __LINE__);
    // Must follow glUseProgram(), because uniform uploads go to the program in use.
    applyCachedState();

    if (useVertexColours != vertexColourArrayEnabled)
    {
        vertexColourArrayEnabled = useVertexColours;
        useVertexColours ? glEnableVertexAttribArray(ATTRIB_COLOUR) : glDisableVertexAttribArray(ATTRIB_COLOUR);
    }
    if (useVertexNormals != vertexNormalArrayEnabled)
    {
        vertexNormalArrayEnabled = useVertexNormals;
        useVertexNormals ? glEnableVertexAttribArray(ATTRIB_NORMAL) : glDisableVertexAttribArray(ATTRIB_NORMAL);
    }

    // Only a program that declares the camera position pays for fetching it.
    if (found->uniforms[UNIFORM_CAMERAPOSITION] != -1 && CCCameraBase::CurrentCamera != nullptr)
    {
        const CCVector3 &eye = CCCameraBase::CurrentCamera->getRotatedPosition();
        setShaderUniformVector3(UNIFORM_CAMERAPOSITION, eye.x, eye.y, eye.z);
    }
    return true;
}

void CCRenderer::setShaderUniformVector4(int uniform, float x, float y, float z, float w)
{
    if (currentShader == nullptr || currentShader->uniforms[uniform] == -1)
    {
        return;
    }
    glUniform4f(currentShader->uniforms[uniform], x, y, z, w);
}

void CCRenderer::setShaderUniformVector3(int uniform, float x, float y, float z)
{
    if (currentShader == nullptr || currentShader->uniforms[uniform] == -1)
    {
        return;
    }
    glUniform3f(currentShader->uniforms[uniform], x, y, z);
}

void CCRenderer::setShaderUniformMatrix(int uniform, const CCMatrix &matrix)
{
    if (currentShader == nullptr || currentShader->uniforms[uniform] == -1)
    {
        return;
    }
    glUniformMatrix4fv(currentShader->uniforms[uniform], 1, GL_FALSE, matrix.data());
}

static bool openGL2Active()
{
    return activeRenderer != nullptr && activeRenderer->openGL2;
}

// Puts the cache at the values of a fresh context. It issues no GL calls, so it is right only when
// the context really is in that state.
void GLResetStateCache()
{
    depthTestEnabled = false;
    blendEnabled = false;
    projectionEnabled = false;
    vertexColourArrayEnabled = false;
    vertexNormalArrayEnabled = false;
    currentColour = CCColour(1.0f, 1.0f, 1.0f, 1.0f);
    currentTexCoords = nullptr;
}

void GLEnableDepthTest()
{
    if (!depthTestEnabled)
    {
        depthTestEnabled = true;
        glEnable(GL_DEPTH_TEST);
    }
}

void GLDisableDepthTest()
{
    if (depthTestEnabled)
    {
        depthTestEnabled = false;
        glDisable(GL_DEPTH_TEST);
    }
}

bool GLIsDepthTestEnabled()
{
    return depthTestEnabled;
}

void GLEnableBlend()
{
    if (!blendEnabled)
    {
        blendEnabled = true;
        glEnable(GL_BLEND);
    }
}

void GLDisableBlend()
{
    if (blendEnabled)
    {
        blendEnabled = false;
        glDisable(GL_BLEND);
    }
}

bool GLIsBlendEnabled()
{
    return blendEnabled;
}

void GLSetProjectionEnabled(bool enabled)
{
    // Takes effect at the next GLUpdateMatrices(), not at once.
    projectionEnabled = enabled;
}

bool GLIsProjectionEnabled()
{
    return projectionEnabled;
}

void GLColor4f(float r, float g, float b, float a)
{
    // An unchanged colour needs no upload, because applyCachedState() has already given it to the
    // current program on the last switch.
    if (currentColour.red == r && currentColour.green == g && currentColour.blue == b && currentColour.alpha == a)
    {
        return;
    }
    // Recorded even without an active renderer; the colour then reaches a program through
    // applyCachedState().
    currentColour = CCColour(r, g, b, a);
    if (openGL2Active())
    {
        activeRenderer->setShaderUniformVector4(UNIFORM_MODELCOLOUR, r, g, b, a);
    }
}

void GLColor4f(const CCColour &colour)
{
    GLColor4f(colour.red, colour.green, colour.blue, colour.alpha);
}

const CCColour &GLCurrentColour()
{
    return currentColour;
}

void GLVertexPointer(int size, unsigned type, int stride, const void *pointer)
{
    CCAssert(type == GL_FLOAT, rendererFile, __LINE__, "Vertex arrays are floats");
    if (openGL2Active())
    {
        glVertexAttribPointer(ATTRIB_VERTEX, size, type, GL_FALSE, stride, pointer);
    }
}

void GLTexCoordPointer(const float *pointer)
{
    // The same address may hold new values. That is no problem for client-side arrays, which GL
    // reads at the draw call and not here.
    if (currentTexCoords == pointer)
    {
        return;
    }
    currentTexCoords = pointer;
    if (openGL2Active())
    {
        glVertexAttribPointer(ATTRIB_TEXCOORD, 2, GL_FLOAT, GL_FALSE, 0, pointer);
    }
}

void GLSetDefaultTexCoords()
{
    GLTexCoordPointer(defaultTexCoords);
}

const float *GLDefaultTexCoords()
{
    return defaultTexCoords;
}

void GLVertexAttribPointer(unsigned index, int size, unsigned type, bool normalised, int stride, const void *pointer)
{
    glVertexAttribPointer(index, size, type, normalised ? GL_TRUE : GL_FALSE, stride, pointer);
}

// To be called after the last change to the matrix stack and before the draw. Without a camera the
// model-view matrix is the identity.
void GLUpdateMatrices()
{
    if (!openGL2Active())
    {
        return;
    }
    CCCameraBase *camera = CCCameraBase::CurrentCamera;
    CCMatrix modelView;
    if (camera != nullptr)
    {
        modelView = camera->pushedMatrix[camera->currentPush];
    }
    else
    {
        CCMatrixLoadIdentity(modelView);
    }

    CCMatrix modelViewProjection = modelView;
    if (projectionEnabled && camera != nullptr)
    {
        // Points are multiplied from the left, so the model-view matrix comes first and the
        // projection second. With projection off, the model-view result goes to the program as it
        // is.
        CCMatrixMultiply(modelViewProjection, modelView, camera->getProjectionMatrix());
    }

    activeRenderer->setShaderUniformMatrix(UNIFORM_MODELVIEWPROJECTIONMATRIX, modelViewProjection);
    activeRenderer->setShaderUniformMatrix(UNIFORM_MODELVIEWMATRIX, modelView);
    const CCShader *shader = activeRenderer->currentShader;
    if (shader != nullptr && shader->uniforms[UNIFORM_MODELNORMALMATRIX] != -1)
    {
        // The inverse transpose keeps normals perpendicular under uneven scaling: a scale of (2,
        // 1, 1) multiplies a normal's x by 0.5. It is worked out only for programs that use it.
        CCMatrix inverse, normal;
        CCMatrixInverse(inverse, modelView);
        CCMatrixTranspose(normal, inverse);
        activeRenderer->setShaderUniformMatrix(UNIFORM_MODELNORMALMATRIX, normal);
    }
}

static void drawCube(const float *vertices, bool outline)
{
    GLUpdateMatrices();
    GLVertexPointer(3, GL_FLOAT, 0, vertices);
    if (outline)
    {
        glDrawElements(GL_LINE_STRIP, 16, GL_UNSIGNED_BYTE, outlineCubeIndices);
    }
    else
    {
        glDrawElements(GL_TRIANGLE_STRIP, 14, GL_UNSIGNED_BYTE, solidCubeIndices);
    }
}

void CCRenderCube(bool outline)
{
    drawCube(cubeVertices, outline);
}

void CCRenderCubeMinMax(const CCVector3 &min, const CCVector3 &max, bool outline)
{
    float vertices[24];
    for (int corner = 0; corner < 8; ++corner)
    {
        // Corner 6 is binary 110, so it takes min.x, max.y and max.z.
        vertices[corner * 3 + 0] = (corner & 1) != 0 ? max.x : min.x;
        vertices[corner * 3 + 1] = (corner & 2) != 0 ? max.y : min.y;
        vertices[corner * 3 + 2] = (corner & 4) != 0 ? max.z : min.z;
    }
    drawCube(vertices, outline);
}

void CCRenderLine(const CCVector3 &start, const CCVector3 &end)
{
    // A local array is enough, since GL has read the client memory by the time glDrawArrays()
    // returns.
    const float vertices[6] = {start.x, start.y, start.z, end.x, end.y, end.z};
    GLUpdateMatrices();
    GLVertexPointer(3, GL_FLOAT, 0, vertices);
    glDrawArrays(GL_LINES, 0, 2);
}

void CCRenderSquare(const CCVector3 &start, const CCVector3 &end)
{
    // The depth goes with y: the edge at start.y lies at start.z and the edge at end.y at end.z,
    // so the square can lean.
    const float vertices[12] = {
        start.x, start.y, start.z, end.x, start.y, start.z, start.x, end.y, end.z, end.x, end.y, end.z,
    };
    GLUpdateMatrices();
    GLVertexPointer(3, GL_FLOAT, 0, vertices);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void CCRenderRectangle(float x1, float y1, float x2, float y2, bool outline)
{
    GLUpdateMatrices();
    if (outline)
    {
        // Five points, the first repeated to close the line. With two floats a vertex, GL takes z
        // as 0.
        const float vertices[10] = {x1, y1, x2, y1, x2, y2, x1, y2, x1, y1};
        GLVertexPointer(2, GL_FLOAT, 0, vertices);
        glDrawArrays(GL_LINE_STRIP, 0, 5);
    }
    else
    {
        // Strip order, unlike the outline's walk around the edge. Counter-clockwise when x1 < x2
        // and y1 < y2; swapping just one pair reverses the winding, which matters to back-face
        // culling.
        const float vertices[8] = {x1, y1, x2, y1, x1, y2, x2, y2};
        GLVertexPointer(2, GL_FLOAT, 0, vertices);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
}

void CCRenderRectanglePoint(float centreX, float centreY, float halfWidth, float halfHeight, bool outline)
{
    // Takes half sizes: centre (10, 10) with halves 4 and 2 spans 6 to 14 across and 8 to 12 in
    // height.
    CCRenderRectangle(centreX - halfWidth, centreY - halfHeight, centreX + halfWidth, centreY + halfHeight, outline);
}
