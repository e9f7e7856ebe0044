<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>About</name>
    <message>
        <source>(c) The Ramelo developers</source>
        <translation>(c) The Ramelo developers</translation>
    </message>
    <message>
        <source>&#x3000;&#x3000;&#x3000;木を描くソフト Ramelo for Windows&#x3000;&#x3000;&#x3000;</source>
        <translation>Ramelo for Windows, a program that draws trees</translation>
    </message>
    <message>
        <source> – version %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ExportErrors</name>
    <message>
        <source>ファイル &quot;%1&quot; を作成できません。%2</source>
        <translation>Cannot create the file &quot;%1&quot;. %2</translation>
    </message>
    <message>
        <source>ビットマップの保存に失敗しました (%1)。</source>
        <translation>Saving the picture failed (%1).</translation>
    </message>
</context>
<context>
    <name>QProgressDialog</name>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SaveDialog</name>
    <message>
        <source>All files (*)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source>%1 に書き込めません</source>
        <translation>Cannot write to %1</translation>
    </message>
</context>
<context>
    <name>UiSeam</name>
    <message>
        <source>Unknown error</source>
        <translation>Unknown error</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Grows a stylised tree from fifteen parameters.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
Qt&apos;s own options work as well, among them -style STYLE and -platform NAME.
</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ramelo::PictureMenu</name>
    <message>
        <source>Saving the picture at %1x…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A transparent background needs a PNG, TIFF, WebP or SVG file: &quot;%1&quot; cannot hold one.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A growth animation is a GIF or WebP file, not &quot;%1&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saving the growth animation…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy picture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save picture…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save at 2x…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save at 4x…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save with a transparent background…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save growth animation…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy seed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy as command line</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ramelo::TForm1</name>
    <message>
        <source>幹の太さ</source>
        <translation>Trunk width</translation>
    </message>
    <message>
        <source>幹の長さ</source>
        <translation>Trunk length</translation>
    </message>
    <message>
        <source>左右の枝の長さ(%)</source>
        <translation>Side branches (%)</translation>
    </message>
    <message>
        <source>次の枝の角度</source>
        <translation>Spread angle</translation>
    </message>
    <message>
        <source>次の角度の変化(%)</source>
        <translation>Angle change (%)</translation>
    </message>
    <message>
        <source>真ん中の枝長(%)</source>
        <translation>Centre branch (%)</translation>
    </message>
    <message>
        <source>緑葉</source>
        <translation>Green</translation>
    </message>
    <message>
        <source>紅葉</source>
        <translation>Red</translation>
    </message>
    <message>
        <source>花</source>
        <translation>Flower</translation>
    </message>
    <message>
        <source>付ける</source>
        <translation>Show</translation>
    </message>
    <message>
        <source>長さのゆらぎ</source>
        <translation>Vary length</translation>
    </message>
    <message>
        <source>広がりのゆらぎ</source>
        <translation>Vary spread</translation>
    </message>
    <message>
        <source>時々枝が折れる</source>
        <translation>Broken twigs</translation>
    </message>
    <message>
        <source>枝がくねる</source>
        <translation>Winding</translation>
    </message>
    <message>
        <source>枝2本</source>
        <translation>2-way</translation>
    </message>
    <message>
        <source>枝3本</source>
        <translation>3-way</translation>
    </message>
    <message>
        <source>左右交互</source>
        <translation>Alternate</translation>
    </message>
    <message>
        <source>枝上向き</source>
        <translation>Upwards</translation>
    </message>
    <message>
        <source>下向き</source>
        <translation>Down</translation>
    </message>
    <message>
        <source>普通</source>
        <translation>None</translation>
    </message>
    <message>
        <source>枝を増やす</source>
        <translation>More levels</translation>
    </message>
    <message>
        <source>枝を減らす</source>
        <translation>Fewer levels</translation>
    </message>
    <message>
        <source>書き直す</source>
        <translation>Redraw</translation>
    </message>
    <message>
        <source>プリセット：</source>
        <translation>Presets:</translation>
    </message>
    <message>
        <source>ユーザ設定：</source>
        <translation>Favourites:</translation>
    </message>
    <message>
        <source>保存／読み込み</source>
        <translation>Save / Load</translation>
    </message>
    <message>
        <source>Ramelo for Windows</source>
        <translation>Ramelo for Windows</translation>
    </message>
    <message>
        <source>Trunk width</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Trunk width, 1 to 60 pixels</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Trunk length</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Trunk length, 3 to 400 pixels</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Side-branch length</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Side-branch length, 10 to 150 per cent of the branch it grows from</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spread angle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spread angle, 1 to 150 degrees</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change of the spread</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change of the spread from level to level, 50.0 to 150.0 per cent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Centre-branch length</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Centre-branch length, 10 to 300 per cent of a side branch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Number of levels, 0 to the growth limit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Number of levels</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Green leaves at the tips</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Autumn leaves at the tips</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Flowers at the tips</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Leaves or flowers at the tips, on or off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Each branch length varies a little at random</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Each spread angle varies a little at random</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Now and then a side branch grows only one level more</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Every branch winds as a random curve</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Two branches at each fork</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Three branches at each fork, 5 levels fewer at most</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A centre branch and one side branch, left and right by turns</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Branches turn upwards</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Branches turn downwards</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Branches keep their spread</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>One level more, up to the growth limit (or the wheel up)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>One level fewer, down to 0 (or the wheel down)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Draw the tree again, anew where a random option is on</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preset tree %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preset %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Favourite trees, and saving the picture to a file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About Ramelo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tree picture</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>alternating</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>three-way</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>two-way</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tree, 1 level, %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tree, %1 levels, %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not enough memory to read the settings file %1. The window opens with the default settings.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not enough memory to save the settings file %1. The file was left as it was.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (process %2 on %3)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>another program</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a lock file that names no program (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The settings file %1 could not be saved: %2 holds its lock. Retry to save this window&apos;s settings again, or Discard them.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ramelo::TOptionFrm</name>
    <message>
        <source>Save your favorite trees</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tree Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save to Image File...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Store the tree on screen in slot %1, under a name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Draw the tree of slot %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name of slot %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear the name of slot %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About Ramelo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save the picture to an image file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file type that saving proposes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close this dialog</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ramelo::TSaveDataFrm</name>
    <message>
        <source>Ramelo - Save data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tree Name :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>木に名前をつけてください。</source>
        <translation>Please give the tree a name.</translation>
    </message>
    <message>
        <source>The name of the tree to store</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tree name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Store the tree under this name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close without storing</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
