<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>About</name>
    <message>
        <source>(c) The Ramelo developers</source>
        <translation>(c) Ramelo の開発者</translation>
    </message>
    <message>
        <source>&#x3000;&#x3000;&#x3000;木を描くソフト Ramelo for Windows&#x3000;&#x3000;&#x3000;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> – version %1</source>
        <translation> – バージョン %1</translation>
    </message>
</context>
<context>
    <name>ExportErrors</name>
    <message>
        <source>ファイル &quot;%1&quot; を作成できません。%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ビットマップの保存に失敗しました (%1)。</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QProgressDialog</name>
    <message>
        <source>Cancel</source>
        <translation type="unfinished">キャンセル</translation>
    </message>
</context>
<context>
    <name>SaveDialog</name>
    <message>
        <source>All files (*)</source>
        <translation>すべてのファイル (*)</translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source>%1 に書き込めません</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UiSeam</name>
    <message>
        <source>Unknown error</source>
        <translation>不明なエラー</translation>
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
        <translation>%1 倍の絵を保存しています…</translation>
    </message>
    <message>
        <source>A transparent background needs a PNG, TIFF, WebP or SVG file: &quot;%1&quot; cannot hold one.</source>
        <translation>透明な背景には PNG、TIFF、WebP、SVG のファイルが必要です。&quot;%1&quot; には保存できません。</translation>
    </message>
    <message>
        <source>A growth animation is a GIF or WebP file, not &quot;%1&quot;.</source>
        <translation>成長のアニメーションは GIF か WebP のファイルです。&quot;%1&quot; には保存できません。</translation>
    </message>
    <message>
        <source>Saving the growth animation…</source>
        <translation>成長のアニメーションを保存しています…</translation>
    </message>
    <message>
        <source>Copy picture</source>
        <translation>絵をコピー</translation>
    </message>
    <message>
        <source>Save picture…</source>
        <translation>絵を保存…</translation>
    </message>
    <message>
        <source>Save at 2x…</source>
        <translation>2 倍で保存…</translation>
    </message>
    <message>
        <source>Save at 4x…</source>
        <translation>4 倍で保存…</translation>
    </message>
    <message>
        <source>Save with a transparent background…</source>
        <translation>背景を透明にして保存…</translation>
    </message>
    <message>
        <source>Save growth animation…</source>
        <translation>成長のアニメーションを保存…</translation>
    </message>
    <message>
        <source>Copy seed</source>
        <translation>シードをコピー</translation>
    </message>
    <message>
        <source>Copy as command line</source>
        <translation>コマンドラインとしてコピー</translation>
    </message>
</context>
<context>
    <name>ramelo::TForm1</name>
    <message>
        <source>幹の太さ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>幹の長さ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>左右の枝の長さ(%)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>次の枝の角度</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>次の角度の変化(%)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>真ん中の枝長(%)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>緑葉</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>紅葉</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>花</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>付ける</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>長さのゆらぎ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>広がりのゆらぎ</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>時々枝が折れる</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>枝がくねる</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>枝2本</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>枝3本</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>左右交互</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>枝上向き</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>下向き</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>普通</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>枝を増やす</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>枝を減らす</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>書き直す</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>プリセット：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ユーザ設定：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存／読み込み</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ramelo for Windows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Trunk width</source>
        <translation>幹の太さ</translation>
    </message>
    <message>
        <source>Trunk width, 1 to 60 pixels</source>
        <translation>幹の太さ、1〜60 ピクセル</translation>
    </message>
    <message>
        <source>Trunk length</source>
        <translation>幹の長さ</translation>
    </message>
    <message>
        <source>Trunk length, 3 to 400 pixels</source>
        <translation>幹の長さ、3〜400 ピクセル</translation>
    </message>
    <message>
        <source>Side-branch length</source>
        <translation>左右の枝の長さ</translation>
    </message>
    <message>
        <source>Side-branch length, 10 to 150 per cent of the branch it grows from</source>
        <translation>左右の枝の長さ、元の枝の 10〜150 %</translation>
    </message>
    <message>
        <source>Spread angle</source>
        <translation>次の枝の角度</translation>
    </message>
    <message>
        <source>Spread angle, 1 to 150 degrees</source>
        <translation>次の枝の角度、1〜150 度</translation>
    </message>
    <message>
        <source>Change of the spread</source>
        <translation>次の角度の変化</translation>
    </message>
    <message>
        <source>Change of the spread from level to level, 50.0 to 150.0 per cent</source>
        <translation>段ごとの角度の変化、50.0〜150.0 %</translation>
    </message>
    <message>
        <source>Centre-branch length</source>
        <translation>真ん中の枝長</translation>
    </message>
    <message>
        <source>Centre-branch length, 10 to 300 per cent of a side branch</source>
        <translation>真ん中の枝の長さ、左右の枝の 10〜300 %</translation>
    </message>
    <message>
        <source>%1 value</source>
        <translation>%1の値</translation>
    </message>
    <message>
        <source>Number of levels, 0 to the growth limit</source>
        <translation>枝の段数、0〜上限</translation>
    </message>
    <message>
        <source>Number of levels</source>
        <translation>枝の段数</translation>
    </message>
    <message>
        <source>Green leaves at the tips</source>
        <translation>枝先に緑の葉</translation>
    </message>
    <message>
        <source>Autumn leaves at the tips</source>
        <translation>枝先に紅葉</translation>
    </message>
    <message>
        <source>Flowers at the tips</source>
        <translation>枝先に花</translation>
    </message>
    <message>
        <source>Leaves or flowers at the tips, on or off</source>
        <translation>枝先の葉や花を付ける・付けない</translation>
    </message>
    <message>
        <source>Each branch length varies a little at random</source>
        <translation>枝の長さを少しずつ不規則に変える</translation>
    </message>
    <message>
        <source>Each spread angle varies a little at random</source>
        <translation>枝の広がりを少しずつ不規則に変える</translation>
    </message>
    <message>
        <source>Now and then a side branch grows only one level more</source>
        <translation>ときどき左右の枝がそこで伸びを止める</translation>
    </message>
    <message>
        <source>Every branch winds as a random curve</source>
        <translation>枝を不規則な曲線でくねらせる</translation>
    </message>
    <message>
        <source>Two branches at each fork</source>
        <translation>分かれ目ごとに枝2本</translation>
    </message>
    <message>
        <source>Three branches at each fork, 5 levels fewer at most</source>
        <translation>分かれ目ごとに枝3本、段数の上限は5少ない</translation>
    </message>
    <message>
        <source>A centre branch and one side branch, left and right by turns</source>
        <translation>真ん中の枝と片側の枝、左右交互に</translation>
    </message>
    <message>
        <source>Branches turn upwards</source>
        <translation>枝を上向きに</translation>
    </message>
    <message>
        <source>Branches turn downwards</source>
        <translation>枝を下向きに</translation>
    </message>
    <message>
        <source>Branches keep their spread</source>
        <translation>枝の向きはそのまま</translation>
    </message>
    <message>
        <source>One level more, up to the growth limit (or the wheel up)</source>
        <translation>枝を1段増やす、上限まで（ホイール上でも）</translation>
    </message>
    <message>
        <source>One level fewer, down to 0 (or the wheel down)</source>
        <translation>枝を1段減らす、0まで（ホイール下でも）</translation>
    </message>
    <message>
        <source>Draw the tree again, anew where a random option is on</source>
        <translation>木を描き直す（ゆらぎがあれば新しい木）</translation>
    </message>
    <message>
        <source>Preset tree %1</source>
        <translation>プリセットの木 %1</translation>
    </message>
    <message>
        <source>Preset %1</source>
        <translation>プリセット %1</translation>
    </message>
    <message>
        <source>Favourite trees, and saving the picture to a file</source>
        <translation>お気に入りの木と画像ファイルへの保存</translation>
    </message>
    <message>
        <source>About Ramelo</source>
        <translation>Ramelo について</translation>
    </message>
    <message>
        <source>Tree picture</source>
        <translation>木の絵</translation>
    </message>
    <message>
        <source>alternating</source>
        <translation>左右交互</translation>
    </message>
    <message>
        <source>three-way</source>
        <translation>枝3本</translation>
    </message>
    <message>
        <source>two-way</source>
        <translation>枝2本</translation>
    </message>
    <message>
        <source>Tree, 1 level, %1</source>
        <translation>木、1段、%1</translation>
    </message>
    <message>
        <source>Tree, %1 levels, %2</source>
        <translation>木、%1段、%2</translation>
    </message>
    <message>
        <source>Not enough memory to read the settings file %1. The window opens with the default settings.</source>
        <translation>メモリが足りないため設定ファイル %1 を読み込めません。既定の設定でウィンドウを開きます。</translation>
    </message>
    <message>
        <source>Not enough memory to save the settings file %1. The file was left as it was.</source>
        <translation>メモリが足りないため設定ファイル %1 に保存できません。ファイルは元のままです。</translation>
    </message>
    <message>
        <source>%1 (process %2 on %3)</source>
        <translation>%1（%3 のプロセス %2）</translation>
    </message>
    <message>
        <source>another program</source>
        <translation>別のプログラム</translation>
    </message>
    <message>
        <source>a lock file that names no program (%1)</source>
        <translation>プログラム名のないロックファイル（%1）</translation>
    </message>
    <message>
        <source>The settings file %1 could not be saved: %2 holds its lock. Retry to save this window&apos;s settings again, or Discard them.</source>
        <translation>設定ファイル %1 に保存できませんでした。%2 がロックしています。「再試行」でこのウィンドウの設定をもう一度保存するか、「破棄」で保存せずに閉じます。</translation>
    </message>
</context>
<context>
    <name>ramelo::TOptionFrm</name>
    <message>
        <source>Save your favorite trees</source>
        <translation>お気に入りの木を保存</translation>
    </message>
    <message>
        <source>Tree Name</source>
        <translation>木の名前</translation>
    </message>
    <message>
        <source>Save %1</source>
        <translation>保存 %1</translation>
    </message>
    <message>
        <source>Read %1</source>
        <translation>読込 %1</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>消去</translation>
    </message>
    <message>
        <source>Save to Image File...</source>
        <translation>画像ファイルに保存...</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>閉じる</translation>
    </message>
    <message>
        <source>Store the tree on screen in slot %1, under a name</source>
        <translation>表示中の木を名前を付けてスロット %1 に保存</translation>
    </message>
    <message>
        <source>Draw the tree of slot %1</source>
        <translation>スロット %1 の木を描く</translation>
    </message>
    <message>
        <source>Name of slot %1</source>
        <translation>スロット %1 の名前</translation>
    </message>
    <message>
        <source>Clear the name of slot %1</source>
        <translation>スロット %1 の名前を消す</translation>
    </message>
    <message>
        <source>Clear %1</source>
        <translation>消去 %1</translation>
    </message>
    <message>
        <source>About Ramelo</source>
        <translation>Ramelo について</translation>
    </message>
    <message>
        <source>Save the picture to an image file</source>
        <translation>絵を画像ファイルに保存</translation>
    </message>
    <message>
        <source>The file type that saving proposes</source>
        <translation>保存で提案するファイル形式</translation>
    </message>
    <message>
        <source>File type</source>
        <translation>ファイル形式</translation>
    </message>
    <message>
        <source>Close this dialog</source>
        <translation>このダイアログを閉じる</translation>
    </message>
</context>
<context>
    <name>ramelo::TSaveDataFrm</name>
    <message>
        <source>Ramelo - Save data</source>
        <translation>Ramelo - データの保存</translation>
    </message>
    <message>
        <source>Tree Name :</source>
        <translation>木の名前：</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message>
        <source>木に名前をつけてください。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The name of the tree to store</source>
        <translation>保存する木の名前</translation>
    </message>
    <message>
        <source>Tree name</source>
        <translation>木の名前</translation>
    </message>
    <message>
        <source>Store the tree under this name</source>
        <translation>この名前で木を保存</translation>
    </message>
    <message>
        <source>Close without storing</source>
        <translation>保存せずに閉じる</translation>
    </message>
</context>
</TS>
