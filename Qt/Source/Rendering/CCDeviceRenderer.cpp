/*
 * Builds shader programs from packaged .fx files and reports the GL view's size and framebuffer to
 * the engine. Each file holds both stages and is compiled twice, with a different define in front.
 * The sizes are read from gView each time they are asked for, and every method that uses the view
 * copes with there being none.
 */
#include "CCDeviceRenderer.h"

#include "CCGLView.h"
#include "Engine/Source/Tools/CCFileManager.h"

#include <QOpenGLShader>
#include <QOpenGLShaderProgram>

#include <stdio.h>

static const char *deviceRendererFile = "../../Qt/Source/Rendering/CCDeviceRenderer.cpp";

// With these, "precision highp float;" shrinks to "float;", which declares nothing.
const char *const CCDeviceRenderer::ShaderPrologue =
    "#define QT\r\n#define precision\r\n#define lowp\r\n#define mediump\r\n#define highp\r\n";

CCDeviceRenderer::~CCDeviceRenderer()
{
    // The programs belong to this context; the engine deletes the renderer with it current.
    for (int i = 0; i < shaders.length; ++i)
    {
        // A shader whose link failed holds a null program, which delete accepts.
        delete shaders.items[i]->program;
        delete shaders.items[i];
    }
    shaders.clear();
    currentShader = nullptr;
}

int CCDeviceRenderer::uniformLocation(const char *name)
{
    if (currentShader == nullptr || currentShader->program == nullptr)
    {
        // GL ignores a uniform set at location -1, so a caller need not test for a missing
        // program.
        return -1;
    }
    return currentShader->program->uniformLocation(name);
}

static QOpenGLShader *compileStage(QOpenGLShader::ShaderType type, const char *stageDefine, const CCData &file,
                                   QOpenGLShaderProgram *program, const char *failure)
{
    QByteArray source(CCDeviceRenderer::ShaderPrologue);
    source += stageDefine;
    source += QByteArray(file.buffer != nullptr ? file.buffer : "", file.size());

    // The program is the shader's parent, so deleting the program frees its stages too.
    QOpenGLShader *shader = new QOpenGLShader(type, program);
    if (!shader->compileSourceCode(source))
    {
        // The log is copied into the message before the shader that holds it is deleted.
        CCText message(failure);
        message += shader->log().toUtf8().constData();
        delete shader;
        CCAssert(false, deviceRendererFile, __LINE__, message.get());
        return nullptr;
    }
    return shader;
}

bool CCDeviceRenderer::loadShader(CCShader *shader)
{
    QOpenGLShaderProgram *program = new QOpenGLShaderProgram();
    shader->program = program;

    CCText path("Resources/Shaders/");
    path += shader->name;
    path += ".fx";
    CCData file;
    CCFileManager::GetPackagedFile(path.get(), file);

    QOpenGLShader *vertex = compileStage(QOpenGLShader::Vertex, "#define VERTEX_SHADER\r\n", file, program,
                                         "CCDeviceRenderer::Failed to compile vertex shader.\n");
    QOpenGLShader *pixel = compileStage(QOpenGLShader::Fragment, "#define PIXEL_SHADER\r\n", file, program,
                                        "CCDeviceRenderer::Failed to compile pixel shader.\n");
    // Released only now, since both stages are compiled from the same buffer.
    file.release();

    if (vertex != nullptr)
    {
        program->addShader(vertex);
    }
    if (pixel != nullptr)
    {
        program->addShader(pixel);
    }
    // Attribute locations take effect at the next link, so they must be bound before it. They let
    // the same vertex attribute numbers serve every program loaded here.
    program->bindAttributeLocation("vs_position", ATTRIB_VERTEX);
    program->bindAttributeLocation("vs_texCoord", ATTRIB_TEXCOORD);
    program->bindAttributeLocation("vs_colour", ATTRIB_COLOUR);
    program->bindAttributeLocation("vs_normal", ATTRIB_NORMAL);
    const bool linked = program->link();
    if (!linked)
    {
        printf("CCDeviceRenderer::Failed to link %s: %s\n", shader->name, program->log().toUtf8().constData());
        // The stages go with the program, and the null pointer makes uniformLocation answer -1 for
        // this shader.
        delete program;
        shader->program = nullptr;
        return false;
    }
    shader->programId = program->programId();
    return true;
}

void CCDeviceRenderer::getScreenSize(CCFrameBufferObject &screen)
{
    // Without a view the size is zero, whereas refreshScreenSize keeps the last known values.
    screen.width = gView != nullptr ? gView->pixelWidth() : 0;
    screen.height = gView != nullptr ? gView->pixelHeight() : 0;
    screen.frameBufferObject = nullptr;
}

void CCDeviceRenderer::refreshScreenSize()
{
    if (gView == nullptr)
    {
        return;
    }
    // Viewports and buffers are in device pixels: at 200 % scaling the surface is twice the
    // widget's logical size. Touches arrive in logical pixels.
    screenWidth = static_cast<float>(gView->pixelWidth());
    screenHeight = static_cast<float>(gView->pixelHeight());
    logicalWidth = static_cast<float>(gView->width());
    logicalHeight = static_cast<float>(gView->height());
    // The default framebuffer takes device pixels as well: a 480 x 720 widget at 200 % gives 960 x
    // 1440 here, while the logical size stays 480 x 720.
    frameBufferManager.defaultFBO.width = gView->pixelWidth();
    frameBufferManager.defaultFBO.height = gView->pixelHeight();
}

unsigned CCDeviceRenderer::screenFrameBuffer() const
{
    // Qt may draw the view into a framebuffer of its own, so its number is asked for rather than
    // taken to be 0.
    return gView != nullptr ? gView->defaultFramebufferObject() : 0;
}
