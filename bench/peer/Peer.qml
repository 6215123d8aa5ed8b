// The friends list the way Qt Quick would show it: the same people, picture and name, four
// columns in a 480 x 720 window, nothing more.
import QtQuick

GridView {
    id: grid
    width: 480
    height: 720
    cellWidth: width / 4
    cellHeight: cellWidth
    model: friendsModel

    delegate: Item {
        id: cell
        required property string name
        required property string picture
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
                source: cell.picture
                asynchronous: true
                fillMode: Image.PreserveAspectCrop
            }
            Text {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 4
                text: cell.name
                color: "white"
                style: Text.Outline
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
            }
        }
    }
}
