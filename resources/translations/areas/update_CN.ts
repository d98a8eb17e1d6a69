<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>UpdaterDialog</name>
    <message>
        <source>Remote Update</source>
        <translation>远程更新</translation>
    </message>
    <message>
        <source>New Version</source>
        <translation>新的版本</translation>
    </message>
    <message>
        <source>Update vorin.dat3</source>
        <translation>更新vorin.dat3</translation>
    </message>
    <message>
        <source>If your product is customized, please do not update vorin.dat3. If done mistakenly, go to the 
installation directory and replace the original vorin.dat3 with the vorin.dat3 from the backup folder.</source>
        <translation>提醒：如您的产品为特殊定制，请勿更新vorin.dat3。若误操作，打开安装目录，
将backup下面的vorin.dat3覆盖安装目录下的vorin.dat3。</translation>
    </message>
    <message>
        <source>Skip This Version</source>
        <translation>忽略本次更新</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>稍后处理</translation>
    </message>
    <message>
        <source>Update</source>
        <translation>更新</translation>
    </message>
    <message>
        <source>VorinTune3 is up to date!
</source>
        <translation>您的VorinTune3 是最新版本!
</translation>
    </message>
    <message>
        <source>Cannot check for updates: %1</source>
        <translation>无法检查更新：%1</translation>
    </message>
    <message>
        <source>Update check failed</source>
        <translation>检查更新失败</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>The update information is too large.</source>
        <translation>更新信息过大。</translation>
    </message>
    <message>
        <source>The update information is not readable.</source>
        <translation>无法读取更新信息。</translation>
    </message>
    <message>
        <source>The update has no download address!</source>
        <translation>更新没有下载地址！</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
</context>
<context>
    <name>Downloader</name>
    <message>
        <source>Updater</source>
        <translation>远程更新</translation>
    </message>
    <message>
        <source>Downloading updates</source>
        <translation>下载进度</translation>
    </message>
    <message>
        <source>Downloading Updates</source>
        <translation>已下载</translation>
    </message>
    <message>
        <source>Time remaining: 0 minutes</source>
        <translation>剩余时间：0分钟</translation>
    </message>
    <message>
        <source>Time remaining</source>
        <translation>剩余时间</translation>
    </message>
    <message>
        <source>Time Remaining</source>
        <translation>剩余时间</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>未知</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>未知</translation>
    </message>
    <message>
        <source>of</source>
        <translation>/</translation>
    </message>
    <message>
        <source>1 second</source>
        <translation>1秒</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation>%1 秒</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation>1分钟</translation>
    </message>
    <message>
        <source>%1 minutes</source>
        <translation>%1 分钟</translation>
    </message>
    <message>
        <source>about %1 hours</source>
        <translation>大约 %1 小时</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Download complete!</source>
        <translation>下载完成！</translation>
    </message>
    <message>
        <source>The installer will open separately</source>
        <translation>安装界面需单独打开</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application.</source>
        <translation>安装更新需先关闭程序</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application. This is a mandatory update, exiting now will close the application</source>
        <translation>这是一个强制更新，为使安装成功，需先关闭程序。</translation>
    </message>
    <message>
        <source>Click &quot;OK&quot; to begin installing the update</source>
        <translation>点击 &quot;确认&quot; 开始安装更新</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Click the &quot;Open&quot; button to apply the update</source>
        <translation>点击 “打开” 按钮安装更新</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download?</source>
        <translation>确定取消下载？</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download? This is a mandatory update, exiting now will close the application</source>
        <translation>确定取消下载？这是一个强制更新，现在退出更新会关闭程序。</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>是</translation>
    </message>
    <message>
        <source>No</source>
        <translation>否</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Cannot find downloaded update!</source>
        <translation>无法下载更新</translation>
    </message>
    <message>
        <source>Cannot store the downloaded update!</source>
        <translation>无法保存下载的更新！</translation>
    </message>
    <message>
        <source>Download failed</source>
        <translation>下载失败</translation>
    </message>
    <message>
        <source>the download cannot be stored: %1</source>
        <translation>无法保存下载的文件：%1</translation>
    </message>
    <message>
        <source>the server sent an empty file</source>
        <translation>服务器发送的文件为空</translation>
    </message>
    <message>
        <source>the download is incomplete: %1 of %2 bytes arrived</source>
        <translation>下载不完整：只收到 %2 字节中的 %1 字节</translation>
    </message>
    <message>
        <source>The update could not be installed: %1</source>
        <translation>无法安装更新：%1</translation>
    </message>
    <message>
        <source>The update is installed. Please start the program again.</source>
        <translation>更新已安装，请重新启动程序。</translation>
    </message>
</context>
<context>
    <name>UpdateNetwork</name>
    <message>
        <source>the server redirected more than %1 times</source>
        <translation>服务器重定向超过 %1 次</translation>
    </message>
    <message>
        <source>only http and https addresses are followed, not &quot;%1&quot;</source>
        <translation>只接受 http 和 https 地址，不接受“%1”</translation>
    </message>
    <message>
        <source>the address &quot;%1&quot; names no server</source>
        <translation>地址“%1”没有指明服务器</translation>
    </message>
    <message>
        <source>the address &quot;%1&quot; is not encrypted, while the one it came from is</source>
        <translation>地址“%1”未加密，而其来源地址是加密的</translation>
    </message>
</context>
<context>
    <name>UpdateInstaller</name>
    <message>
        <source>the archive cannot be opened: the file is empty, cut short or not a zip archive</source>
        <translation>无法打开更新包：文件为空、不完整或不是zip压缩包</translation>
    </message>
    <message>
        <source>an entry cannot be read</source>
        <translation>无法读取更新包中的条目</translation>
    </message>
    <message>
        <source>the entry name &quot;%1&quot; is not allowed</source>
        <translation>条目名称“%1”不被允许</translation>
    </message>
    <message>
        <source>the entry &quot;%1&quot; is a symbolic link</source>
        <translation>条目“%1”是符号链接</translation>
    </message>
    <message>
        <source>the folder &quot;%1&quot; cannot be created</source>
        <translation>无法创建文件夹“%1”</translation>
    </message>
    <message>
        <source>the folder of &quot;%1&quot; cannot be created</source>
        <translation>无法创建“%1”所在的文件夹</translation>
    </message>
    <message>
        <source>the entry &quot;%1&quot; cannot be read</source>
        <translation>无法读取条目“%1”</translation>
    </message>
    <message>
        <source>&quot;%1&quot; cannot be written</source>
        <translation>无法写入“%1”</translation>
    </message>
    <message>
        <source>&quot;%1&quot; cannot be written: %2</source>
        <translation>无法写入“%1”：%2</translation>
    </message>
    <message>
        <source>the entry &quot;%1&quot; is damaged</source>
        <translation>条目“%1”已损坏</translation>
    </message>
    <message>
        <source>the entry &quot;%1&quot; is incomplete</source>
        <translation>条目“%1”不完整</translation>
    </message>
    <message>
        <source>the archive is damaged</source>
        <translation>更新包已损坏</translation>
    </message>
    <message>
        <source>the archive cannot be copied into &quot;%1&quot;</source>
        <translation>无法将更新包复制到“%1”</translation>
    </message>
    <message>
        <source>the dictionary cannot be backed up</source>
        <translation>无法备份对象字典文件</translation>
    </message>
    <message>
        <source>&quot;%1&quot; cannot be put in place</source>
        <translation>无法安装“%1”</translation>
    </message>
    <message>
        <source>&quot;%1&quot; in the program folder is a symbolic link</source>
        <translation>程序文件夹中的“%1”是符号链接</translation>
    </message>
    <message>
        <source>the file &quot;%1&quot; would replace a folder of the same name</source>
        <translation>文件“%1”会替换同名的文件夹</translation>
    </message>
    <message>
        <source>the folder &quot;%1&quot; would replace a file of the same name</source>
        <translation>文件夹“%1”会替换同名的文件</translation>
    </message>
    <message>
        <source>&quot;%1&quot; lies outside the program folder</source>
        <translation>“%1”位于程序文件夹之外</translation>
    </message>
    <message>
        <source>the archive names &quot;%1&quot; twice</source>
        <translation>更新包中“%1”出现了两次</translation>
    </message>
    <message>
        <source>the archive names &quot;%1&quot; and &quot;%2&quot;, which differ only in letter case</source>
        <translation>更新包中的“%1”和“%2”仅大小写不同</translation>
    </message>
    <message>
        <source>the entry &quot;%1&quot; would go into the folder &quot;%2&quot;, which keeps the dictionary as it was before the update</source>
        <translation>条目“%1”会写入文件夹“%2”，该文件夹保存更新前的字典</translation>
    </message>
    <message>
        <source>the archive names &quot;%1&quot; as a file and as a folder</source>
        <translation>更新包中“%1”既是文件又是文件夹</translation>
    </message>
    <message>
        <source>it unpacks to more than %1 MB</source>
        <translation>解压后超过 %1 MB</translation>
    </message>
    <message>
        <source>no staging folder can be created in &quot;%1&quot;</source>
        <translation>无法在“%1”中创建临时文件夹</translation>
    </message>
    <message>
        <source>it needs more room than is free on the disk of the program folder (%1 MB)</source>
        <translation>所需空间超过程序文件夹所在磁盘的剩余空间（%1 MB）</translation>
    </message>
    <message>
        <source>the entry &quot;%1&quot; is not allowed</source>
        <translation>条目“%1”不被允许</translation>
    </message>
    <message>
        <source>(not every file could be put back)</source>
        <translation>（部分文件未能恢复原状）</translation>
    </message>
</context>
<context>
    <name>AboutWidget</name>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Driver</source>
        <translation>驱动</translation>
    </message>
    <message>
        <source>More Products</source>
        <translation>更多产品</translation>
    </message>
    <message>
        <source>Latest Software</source>
        <translation>最新软件</translation>
    </message>
    <message>
        <source>All rights reserved: %1</source>
        <translation>版权所有：%1</translation>
    </message>
    <message>
        <source>This software uses the Qt open-source application framework under the terms of the %1. Qt is licensed under the GNU Lesser General Public License, version 3. More information can be found at %2</source>
        <translation>本软件在%1条款下使用Qt开源应用程序框架。Qt是自由且开放源代码的软件，在GNU宽通用公共许可证（LGPL version3）条款下发布。更多信息可查找%2</translation>
    </message>
</context>
<context>
    <name>ChangeLogDialog</name>
    <message>
        <source>Change Log</source>
        <translation>更新记录</translation>
    </message>
    <message>
        <source>Version:</source>
        <translation>版本：</translation>
    </message>
</context>
</TS>
