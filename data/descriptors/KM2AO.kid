<?xml version="1.0" encoding="UTF-8"?>
<Interface version="1">
  <Identification>
    <Version>1</Version>
    <DeviceIdentification><DeviceIdentifier>304</DeviceIdentifier><DeviceFirmwareVersion>100</DeviceFirmwareVersion><DeviceHardwareVersion>1</DeviceHardwareVersion><DeviceVersion>7</DeviceVersion></DeviceIdentification>
  </Identification>
  <Categories>
    <Category>
      <CategoryInformation><Description>Module summary</Description><ExpandedName>Basic</ExpandedName><UniqueIdentifier>CAT_BASIC</UniqueIdentifier></CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation><Description>Karvo KM2AO 2 Analog Outputs</Description><ExpandedName>KM2AO</ExpandedName><UniqueIdentifier>SCR_KM2AO_BASIC</UniqueIdentifier></ScreenInformation>
          <Registers><Register>HR_AO1_SOURCE</Register><Register>HR_AO1_LOW</Register><Register>HR_AO1_HIGH</Register><Register>HR_AO1_SAFE</Register><Register>HR_AO2_SOURCE</Register><Register>HR_AO2_LOW</Register><Register>HR_AO2_HIGH</Register><Register>HR_AO2_SAFE</Register></Registers>
        </Screen>
      </Screens>
    </Category>
    <Category>
      <CategoryInformation><Description>Module state</Description><ExpandedName>Resources</ExpandedName><UniqueIdentifier>CAT_RESOURCES</UniqueIdentifier></CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation><Description>Identification and live values</Description><ExpandedName>KM2AO status</ExpandedName><UniqueIdentifier>SCR_KM2AO_STATUS</UniqueIdentifier></ScreenInformation>
          <Registers><Register>HR_ID</Register><Register>HR_FW_VERSION</Register><Register>HR_STATUS</Register></Registers>
        </Screen>
      </Screens>
    </Category>
    <Category>
      <CategoryInformation><Description>Module channels</Description><ExpandedName>Cycles</ExpandedName><UniqueIdentifier>CAT_CYCLES</UniqueIdentifier></CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation><Description>Settings of every channel</Description><ExpandedName>KM2AO channels</ExpandedName><UniqueIdentifier>SCR_KM2AO_CHANNELS</UniqueIdentifier></ScreenInformation>
          <Registers><Register>HR_AO1_SOURCE</Register><Register>HR_AO1_LOW</Register><Register>HR_AO1_HIGH</Register><Register>HR_AO1_SAFE</Register><Register>HR_AO2_SOURCE</Register><Register>HR_AO2_LOW</Register><Register>HR_AO2_HIGH</Register><Register>HR_AO2_SAFE</Register></Registers>
        </Screen>
      </Screens>
    </Category>
  </Categories>
</Interface>
