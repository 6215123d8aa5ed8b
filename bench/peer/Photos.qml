// The photo scenario the way Qt Quick would show it: a friend's photos in a grid of four columns
// laid out where the program's profile page has them, and a full view that swipes between them;
// every picture loaded asynchronously at the size it is shown.
import QtQuick
import QtQuick.Window

Item {
    id: page
    width: 480
    height: 720

    // The photo the full view last reported drawn at full size.
    property int shown: -1

    function open(index) {
        // Made on the first tap, not with the page: nothing is loaded for it before.
        if (full.model === null)
            full.model = photosModel
        full.currentIndex = index
        full.positionViewAtIndex(index, ListView.Beginning)
        full.visible = true
        shown = -1
        Qt.callLater(check)
    }
    function check() {
        const item = full.currentItem
        if (full.visible && item !== null && item.status === Image.Ready && shown !== full.currentIndex) {
            shown = full.currentIndex
            meter.mark("fullPhotoShown")
        }
    }

    GridView {
        id: grid
        anchors.fill: parent
        cellWidth: width / 4
        cellHeight: 120
        model: photosModel
        // What stands above the grid on the program's page: header, title, the album's cover
        // and the section headers.
        header: Rectangle {
            width: grid.width
            height: 254
            color: "#3a4a6a"
        }
        delegate: Item {
            id: cell
            required property string thumbnail
            required property int index
            width: grid.cellWidth
            height: grid.cellHeight

            Rectangle {
                anchors.fill: parent
                anchors.margins: 2
                color: "#5a6478"
                border.color: "#c8d2dc"

                Image {
                    anchors.fill: parent
                    anchors.margins: 2
                    source: cell.thumbnail
                    asynchronous: true
                    sourceSize: Qt.size(width * Screen.devicePixelRatio, height * Screen.devicePixelRatio)
                    fillMode: Image.PreserveAspectFit
                }
            }
            TapHandler {
                onTapped: page.open(cell.index)
            }
        }
    }

    ListView {
        id: full
        anchors.fill: parent
        visible: false
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        model: null
        onCurrentItemChanged: page.check()
        delegate: Rectangle {
            id: photo
            required property string picture
            required property int index
            property alias status: image.status
            width: full.width
            height: full.height
            color: "black"

            Image {
                id: image
                anchors.fill: parent
                source: photo.picture
                asynchronous: true
                sourceSize: Qt.size(full.width * Screen.devicePixelRatio, full.height * Screen.devicePixelRatio)
                fillMode: Image.PreserveAspectFit
                onStatusChanged: page.check()
            }
        }
        TapHandler {
            onTapped: full.visible = false
        }
    }
}
